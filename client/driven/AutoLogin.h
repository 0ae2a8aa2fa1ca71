#pragma once

#include <QString>

#include <optional>

// The login of an unattended run (pictures, checks), read from a file that only its owner may read or write:
// "user=NAME" and "password=TEXT" lines. The program of unattended runs takes the file's name from
// HALVANEKAL_AUTOLOGIN_FILE; never from the command line, where every user of the machine could see the password.
struct AutoLogin
{
    QString userName;
    QString password;
    QString bankPassword; // a "bank_password=" line, for the fund transfer desk's driver; may be empty

    // Nothing, with the reason in `error`, when the file is missing, open to others, owned by someone else, or
    // lacks either line.
    static std::optional<AutoLogin> read(const QString &path, QString *error);
};
