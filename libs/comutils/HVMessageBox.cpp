/*
 * Shows a frameless modal box with a title, an icon, a scrolling text and up to two buttons, and
 * returns the kind of the button pressed. The static entry points go through run(), which builds
 * the box on the stack and blocks in exec(). The long constructor first runs the short one, which
 * builds and styles the widgets, then stores each kind on its button, sets the texts and fits the
 * size to them. onBtnclicked reads the kind back from the pressed button and makes it the dialog's
 * result.
 */
#include "HVMessageBox.h"

#include <algorithm>

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same rules as ":/qss/HVMessageBox.qss", in force should the resource be missing.
// The light box keeps its look under any application style sheet: its own sheet wins over the application's for
// the properties it sets, so it sets the backgrounds of all its parts (a dark skin paints every widget dark).
const char inlineStyleSheet[] = R"(#HVMessageBox QWidget { background: transparent; }
#HVMessageBox QWidget:focus { outline: none; }
#HVMessageBox QToolButton { border: none; }
#HVMessageBox #contentWidget { background-color: rgb(255, 255, 255); }
#HVMessageBox #titleWidget { border-top: 1px solid #979797; border-left: 1px solid #979797; border-right: 1px solid #979797; border-top-left-radius: 10px; border-top-right-radius: 10px; background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 #F3F3F3, stop:1 #E0E0E0); }
#HVMessageBox #contentWidget { border-bottom: 1px solid #979797; border-left: 1px solid #979797; border-right: 1px solid #979797; border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }
#HVMessageBox { background: #FFFFFF; }
#HVMessageBox #btnLeft, #HVMessageBox #btnRight { border: 2px solid #E01322; border-radius: 20px; color: black; }
#HVMessageBox QPushButton:hover { background-color: rgba(220, 12, 27, 100); color: white; }
#HVMessageBox QPushButton:pressed { background-color: #DC0C1B; color: white; }
#HVMessageBox QPushButton:focus { background-color: #DC0C1B; color: white; }
#HVMessageBox #titleLable { color: #3B3B3B; }
#HVMessageBox #contentLabel { color: #3C3C3C; padding: 10px; }
#HVMessageBox #btnRight { color: #DC0C1B; }
#HVMessageBox #btnRight:hover, #HVMessageBox #btnRight:pressed, #HVMessageBox #btnRight:focus { color: #ffffff; }
#HVMessageBox #btnLeft, #HVMessageBox #btnLeft:hover, #HVMessageBox #btnLeft:pressed, #HVMessageBox #btnLeft:focus { background-color: #DC0C1B; color: white; }
)";

// An unknown kind gives an empty string, which applyKind takes as the order to hide the button, so
// 0 serves a caller that wants one button less.
QString buttonText(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("确认");
    case 2:
        return QStringLiteral("取消");
    case 3:
        return QStringLiteral("确定");
    default:
        return QString();
    }
}

QString iconPath(int icon)
{
    switch (icon) {
    case HVMessageBox::Question:
        return QStringLiteral(":/image/question.png");
    case HVMessageBox::Information:
        return QStringLiteral(":/image/information.png");
    case HVMessageBox::Warning:
        return QStringLiteral(":/image/warning.png");
    case HVMessageBox::Critical:
        return QStringLiteral(":/image/critical.png");
    default:
        return QString();
    }
}

QFont songFont(int pointSize = -1)
{
    QFont font(QStringLiteral("宋体"));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

// A hidden button takes no room in its row, so the other one moves to the middle.
void applyKind(QPushButton *button, int kind)
{
    const QString text = buttonText(kind);
    if (text.isEmpty()) {
        button->hide();
    } else {
        button->setText(text);
    }
}

} // namespace

namespace Ui {
// Holds plain pointers and deletes no widget: they belong to the dialog through their Qt parents.
// The object names must match the # selectors of the style sheets, including the spelling
// titleLable, or the rules stop applying.
class HVMessageBox
{
public:
    QVBoxLayout *verticalLayout_2;
    QWidget *titleWidget;
    QHBoxLayout *horizontalLayout;
    QLabel *titleLable;
    QToolButton *closeBtn;
    QWidget *contentWidget;
    QVBoxLayout *verticalLayout;
    QLabel *iconLabel;
    QScrollArea *contentScroll;
    QLabel *contentLabel;
    QWidget *btnWidget;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *btnLeft;
    QPushButton *btnRight;

    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("HVMessageBox"));
        dialog->resize(460, 300);
        dialog->setMinimumSize(400, 260);
        // fitContent works within these bounds: it wraps for the maximum width of 460 and may
        // raise the height from 300 up to 600.
        dialog->setMaximumSize(460, 600);
        dialog->setWindowTitle(QStringLiteral("Dialog"));
        dialog->setStyleSheet(QString::fromUtf8(inlineStyleSheet));

        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        // fitContent repeats this side margin as a literal 2 * 4; the two must change together.
        verticalLayout_2->setContentsMargins(4, 4, 4, 4);

        titleWidget = new QWidget(dialog);
        titleWidget->setObjectName(QStringLiteral("titleWidget"));
        titleWidget->setMinimumHeight(40);
        titleWidget->setMaximumSize(16777215, 40);
        horizontalLayout = new QHBoxLayout(titleWidget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // Only the left margin is replaced; the other three stay as the widget style sets them.
        const QMargins margins = horizontalLayout->contentsMargins();
        horizontalLayout->setContentsMargins(15, margins.top(), margins.right(), margins.bottom());
        // Titles and texts may carry gateway messages: they are always shown as plain text.
        titleLable = new QLabel(titleWidget);
        titleLable->setObjectName(QStringLiteral("titleLable"));
        titleLable->setFont(songFont(16));
        titleLable->setContextMenuPolicy(Qt::NoContextMenu);
        titleLable->setTextFormat(Qt::PlainText);
        titleLable->setText(QStringLiteral("标题"));
        horizontalLayout->addWidget(titleLable);
        horizontalLayout->addItem(new QSpacerItem(316, 19, QSizePolicy::Expanding, QSizePolicy::Minimum));
        closeBtn = new QToolButton(titleWidget);
        closeBtn->setObjectName(QStringLiteral("closeBtn"));
        closeBtn->setContextMenuPolicy(Qt::NoContextMenu);
        closeBtn->setIcon(QIcon(QStringLiteral(":/image/close.png")));
        closeBtn->setIconSize(QSize(15, 15));
        closeBtn->setText(QStringLiteral("..."));
        horizontalLayout->addWidget(closeBtn);
        verticalLayout_2->addWidget(titleWidget);

        contentWidget = new QWidget(dialog);
        contentWidget->setObjectName(QStringLiteral("contentWidget"));
        verticalLayout = new QVBoxLayout(contentWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        // The single pixel at the left, right and bottom keeps the children off the border drawn
        // around contentWidget; fitContent subtracts the two side pixels as its last 2.
        verticalLayout->setContentsMargins(1, 15, 1, 1);
        iconLabel = new QLabel(contentWidget);
        iconLabel->setObjectName(QStringLiteral("iconLabel"));
        iconLabel->setFont(songFont());
        iconLabel->setContextMenuPolicy(Qt::NoContextMenu);
        iconLabel->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(iconLabel);
        contentLabel = new QLabel(contentWidget);
        contentLabel->setObjectName(QStringLiteral("contentLabel"));
        contentLabel->setFont(songFont(11));
        contentLabel->setContextMenuPolicy(Qt::NoContextMenu);
        contentLabel->setAlignment(Qt::AlignCenter);
        contentLabel->setWordWrap(true);
        contentLabel->setTextFormat(Qt::PlainText);
        contentLabel->setOpenExternalLinks(false);
        contentLabel->setText(QStringLiteral("内容"));
        // The box keeps its size bounds: a text longer than they allow scrolls instead of being cut.
        contentScroll = new QScrollArea(contentWidget);
        contentScroll->setObjectName(QStringLiteral("contentScroll"));
        contentScroll->setFrameShape(QFrame::NoFrame);
        // The label is stretched to the viewport, so a short text stays centred; it outgrows the
        // viewport only where its minimum width or wrapped height asks for more.
        contentScroll->setWidgetResizable(true);
        contentScroll->setWidget(contentLabel);
        verticalLayout->addWidget(contentScroll);

        btnWidget = new QWidget(contentWidget);
        btnWidget->setObjectName(QStringLiteral("btnWidget"));
        horizontalLayout_2 = new QHBoxLayout(btnWidget);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        // This spacer and its twin after the buttons share the free width, which centres one
        // button as well as two.
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnLeft = makeButton(btnWidget, QStringLiteral("btnLeft"), QStringLiteral("确定"));
        horizontalLayout_2->addWidget(btnLeft);
        btnRight = makeButton(btnWidget, QStringLiteral("btnRight"), QStringLiteral("取消"));
        horizontalLayout_2->addWidget(btnRight);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addWidget(btnWidget);
        verticalLayout_2->addWidget(contentWidget);

        // closeBtn was created first and would otherwise come before the two answer buttons in the
        // Tab order.
        QWidget::setTabOrder(btnLeft, btnRight);
        QWidget::setTabOrder(btnRight, closeBtn);
    }

private:
    static QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text)
    {
        auto *button = new QPushButton(parent);
        button->setObjectName(name);
        button->setMinimumSize(160, 40);
        button->setMaximumSize(160, 40);
        button->setFont(songFont(16));
        button->setContextMenuPolicy(Qt::NoContextMenu);
        button->setText(text);
        return button;
    }
};
} // namespace Ui

HVMessageBox::HVMessageBox(QWidget *parent)
    : HVCustomWindow(parent)
    , ui(new Ui::HVMessageBox)
{
    ui->setupUi(this);
    // Comes after setupUi, since a sheet found in the resources replaces the inline one set there.
    loadStyleSheet();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Lets the area outside the painted parts show what lies behind; on Windows this depends on
    // the frameless flag set above.
    setAttribute(Qt::WA_TranslucentBackground);

    // The widget takes ownership of the effect. With no offset the shadow spreads evenly on all
    // sides, and an alpha of 50 out of 255 keeps it faint.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(255, 239, 239, 50));
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);

    connect(ui->btnLeft, &QPushButton::clicked, this, &HVMessageBox::onBtnclicked);
    connect(ui->btnRight, &QPushButton::clicked, this, &HVMessageBox::onBtnclicked);
    connect(ui->closeBtn, &QToolButton::clicked, this, &QWidget::close);
}

HVMessageBox::HVMessageBox(Icon icon, const QString &title, const QString &text, int btn1, int btn2, QWidget *parent)
    : HVMessageBox(parent)
{
    // The kind travels with the button as a dynamic property; onBtnclicked looks it up under the
    // same name, so the strings must match.
    ui->btnLeft->setProperty("value", btn1);
    ui->btnRight->setProperty("value", btn2);
    // The texts go in before fitContent, which measures what the label holds.
    ui->titleLable->setText(title);
    ui->contentLabel->setText(text);
    fitContent();

    const QString path = iconPath(icon);
    if (!path.isEmpty())
        ui->iconLabel->setPixmap(QPixmap(path));

    applyKind(ui->btnLeft, btn1);
    applyKind(ui->btnRight, btn2);
}

// The content keeps the width of its longest unbreakable run (a list of line numbers has no break in it) and
// asks for the height of its wrapped text, up to what the box's maximum leaves; beyond that it scrolls.
void HVMessageBox::fitContent()
{
    QLabel *label = ui->contentLabel;
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    // The sheet's 10 pixels of label padding on each side plus 2 more, 22 in all; it must follow
    // the contentLabel rule.
    const int padding = 2 * 10 + 2;
    int widest = 0;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int from = 0;
    // Each pass measures the piece between two permitted break points, trimmed because a space at
    // a break takes no room. toNextBoundary gives -1 at the end, and at once for an empty text,
    // which leaves widest at 0.
    for (int at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary()) {
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(from, at - from).trimmed()));
        from = at;
    }
    // 460 - 8 - 2 leaves 450 pixels. A longest run of 300 needs 322 and fits; one of 500 needs
    // 522, so the label is made 522 wide and scrolls sideways.
    const int available = maximumWidth() - 2 * 4 - 2;
    const bool wide = widest + padding > available;
    const int width = wide ? widest + padding : available;
    label->setMinimumWidth(wide ? width : 0);
    // Centred in a label that wide, the wrapped lines would sit far off the visible part.
    if (wide)
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // With a minimum of 0 the layout counts the scroll area by its minimumSizeHint, the very
    // amount subtracted below. An earlier minimum would be counted instead and spoil the
    // difference.
    ui->contentScroll->setMinimumHeight(0);
    // What the rest of the box needs; the style sheet (applied when the box is shown) adds some, hence the spare.
    const int others = layout()->minimumSize().height() - ui->contentScroll->minimumSizeHint().height() + 60;
    // With others at 220, a text 500 high gets min(500, 600 - 220) = 380 and scrolls, while one
    // 100 high gets its full 100.
    const int wanted = std::min(label->heightForWidth(width), maximumHeight() - others);
    ui->contentScroll->setMinimumHeight(std::max(0, wanted));
    // Only ever grows the box: 220 + 100 = 320 raises a height of 300 to 320, while a smaller sum
    // leaves it alone.
    if (others + wanted > height())
        resize(this->width(), std::min(maximumHeight(), others + wanted));
}

HVMessageBox::~HVMessageBox()
{
    delete ui;
}

// A resource that cannot be opened is no error: the inline sheet stays in force.
void HVMessageBox::loadStyleSheet()
{
    QFile file(QStringLiteral(":/qss/HVMessageBox.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    // Must come before readAll, or the bytes would be decoded with the system's own encoding.
    stream.setCodec("UTF-8");
    QString sheet = stream.readAll();
    // A byte order mark left in front would become part of the first selector.
    if (sheet.startsWith(QChar(0xFEFF)))
        sheet.remove(0, 1);
    setStyleSheet(sheet);
}

// Affects the title bar button alone; no other way of closing is blocked.
void HVMessageBox::setClosable(bool closable)
{
    ui->closeBtn->setVisible(closable);
}

void HVMessageBox::onBtnclicked()
{
    if (auto *button = qobject_cast<QPushButton *>(sender())) {
        // A box made by the short constructor has no value on its buttons; toInt() then gives 0,
        // the same as closing it.
        const int value = button->property("value").toInt();
        // Stores the result and hides the dialog before close() is reached. Closing a dialog that
        // is still visible would reject it, and the result would be 0.
        done(value);
        emit resultBtn(value);
    }
    close();
}

// The box is gone when this returns, so nothing may keep a pointer to it. The call blocks, yet
// events are still handled meanwhile, so the caller's own slots may run before it gets its answer.
int HVMessageBox::run(Icon icon, QWidget *parent, const QString &title, const QString &text, int btn1, int btn2)
{
    HVMessageBox box(icon, title, text, btn1, btn2, parent);
    return box.exec();
}

// This and the three functions below differ only in the icon. With btn1 = 1 and btn2 = 2, the
// caller compares the return value with 1 to see whether the user agreed.
int HVMessageBox::question(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2)
{
    return run(Question, parent, title, text, btn1, btn2);
}

int HVMessageBox::information(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2)
{
    return run(Information, parent, title, text, btn1, btn2);
}

int HVMessageBox::warnig(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2)
{
    return run(Warning, parent, title, text, btn1, btn2);
}

int HVMessageBox::critical(QWidget *parent, const QString &title, const QString &text, int btn1, int btn2)
{
    return run(Critical, parent, title, text, btn1, btn2);
}
