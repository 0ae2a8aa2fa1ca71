#pragma once

// Two updater programs are built from the same parts: halvaneKalUpdater2.0, the one the client starts, and the
// older halvaneKalUpdater, which nothing in the system starts. The older one
// - takes the client's single-instance lock beside its own, so it does not start while this install's client
//   runs, and for the same reason does not stop a client before installing;
// - keeps comparing with the installed version in whole-package mode, so a run without packages installs only
//   what is newer;
// - tells a failed client start with "启动客户端失败，请手动打开".
// Everything else (downloads, digests, the journal and the backups) is the same in both.
namespace updater {

enum class Variant { Current, Older };

Variant variant();
void setVariant(Variant variant);

inline bool isOlderVariant()
{
    return variant() == Variant::Older;
}

} // namespace updater
