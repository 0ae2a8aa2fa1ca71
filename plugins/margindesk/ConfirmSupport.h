#pragma once

// Pieces the two confirmation dialogs share.

#include <QColor>

#include <cstddef>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QTableView;
class QWidget;

namespace margindesk {
namespace confirm {

// A record's fixed-width text member as UTF-8.
QString text(const char *member, int size);
template <std::size_t N> QString text(const char (&member)[N])
{
    return text(member, int(N));
}

QColor skinColor(const QString &key);
bool isBuyLike(int side);
// The security name the store holds for "code.market", empty when it holds none.
QString securityName(const QString &code, int market);

// The table view both dialogs use (font, rows of 35 pixels, no selection, no focus).
void styleTable(QTableView *table);
// The button bar: stretch, commit "确定" ("btnCommon1"), cancel "取消" ("btnCommon").
QWidget *buttonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel);

} // namespace confirm
} // namespace margindesk
