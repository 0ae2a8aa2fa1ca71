#pragma once

#include <QLabel>

// The round connection lamp: the skin's "connectionOk" colour when connected, "connectionNo" otherwise.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // Repaints before returning, so the lamp is current even while the event loop is busy.
    void setConnected(bool connected);
    bool isConnected() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int radius = 4;
    bool connected = false;
};
