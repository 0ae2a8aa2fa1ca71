#pragma once

class QWidget;

// Reports "filebasket-started REQUEST_DIR" once, when the file-order desk inside `window` shows its pipeline as
// running (its upload page's start button reads "停止"), whether the user pressed it or the desk started itself at
// login. Watches nothing when no start-up report was asked for, and gives up after two minutes. With a report, also
// "relogin" each time the trade session logs in again on a renewed link.
void startupMilestoneWhenFilebasketStarted(QWidget *window);
