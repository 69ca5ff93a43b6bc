/*
 * Checks the window's info box. Without an answer callback, ShowInfo opens a parentless,
 * application-modal, plain-text box with OK only and blocks until it closes. With a callback, the
 * bytes go to the callback instead. Closing the window closes a box that is showing and keeps
 * later ones from appearing. Because the box runs its own loop, checks run from a polling timer.
 */
#include "app/QtText.h"
#include "app/MainWindow.h"
#include "host/Delay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the given check on the box once it shows, from inside its own loop.
void WhenBoxShows(std::function<void(QMessageBox *)> act)
{
    // The timer lives on the heap and deletes itself once a box is found. Polling every 10 ms
    // finds the box from inside its loop, since ShowInfo does not return until the box closes.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start();
}

} // namespace

TEST(InfoBox, ShowsTheTextWithCaptionAndOkOnly)
{
    const Text text = "<\xB4\xED\xCE\xF3> Port not open!";
    bool checked = false;
    WhenBoxShows([&](QMessageBox *box) {
        checked = true;
        EXPECT_EQ(QStringToGbk(box->windowTitle()), Text("Info: "));
        EXPECT_EQ(QStringToGbk(box->text()), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
        box->buttons().front()->click();
    });
    MainWindow window;
    window.ShowInfo(text);
    EXPECT_TRUE(checked);
}

TEST(InfoBox, AnAnswerGetsTheBytesInsteadOfABox)
{
    Text seen;
    MainWindow window([&](const Text &text) { seen = text; });
    window.ShowInfo("\xB4\xAE\xBF\xDA" "CONN" "\xCA\xA7\xB0\xDC");
    EXPECT_EQ(seen, Text("\xB4\xAE\xBF\xDA" "CONN" "\xCA\xA7\xB0\xDC"));
}

// Closing the window closes a box still showing, and no box shows after.
TEST(InfoBox, ClosingTheWindowClosesTheBoxAndEveryLaterOne)
{
    MainWindow window;
    window.show();
    WhenBoxShows([&window](QMessageBox *) { window.close(); });
    window.ShowInfo("Connection failed!"); // returns only because the box was closed
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    bool shown = false;
    // Any box that showed would be seen by this timer 100 ms on; Delay(300) lets it fire, and
    // shown staying false proves no box opened after the close.
    QTimer::singleShot(100, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = true;
            box->done(QMessageBox::Ok);
        }
    });
    window.ShowInfo("READ          ");
    Delay(300);
    EXPECT_FALSE(shown);
}
