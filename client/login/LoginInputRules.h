#pragma once

#include <QString>

#include <QuoteApiRecords.h>
#include <TradeRecords.h>

// What the login window accepts as input and how it turns the input into the gateway login requests. Pure
// functions, so that the rules can be checked without a window.
namespace LoginInputRules {

// 3 to 15 characters out of letters, digits and # $ % & ( ) * + - / < = > @ [ \ ] ^ _ { | } ~.
bool isUserNameValid(const QString &userName);
// 6 to 15 characters. ")-_" inside the bracket is a range, so , . : ; ? are accepted as well; stored passwords
// depend on it, so the pattern stays as it is.
bool isPasswordValid(const QString &password);

// 1 (user name) in the professional edition. In the fund-account edition 3 for a credit fund account (8
// characters starting with one of the "|"-separated prefixes, or 12 characters starting with "8"), else 2.
int loginType(bool fundAccountMode, const QString &userName, const QString &creditPrefixes);

// The trade login request as the window sends it; the gateway client adds the terminal data itself.
TSLoginParamField loginParam(const QString &userName, const QString &password, int loginType, qint64 secsSinceEpoch);

// The quote login request: the password first, the logged-in user's name third.
SMDLoginReq quoteLoginReq(const QString &password, const QString &loginUserName);

} // namespace LoginInputRules
