/*
 * Checks the window's controls as the program and the user drive them. A program write raises its
 * change event synchronously, while selection writes clamp and raise nothing. Drop-down lists are
 * refilled before they show and report only a confirmed choice, after the activation has returned.
 * Written bytes read back unchanged, number boxes filter typed characters but not pastes or
 * program writes, and user input is cut to a length limit. Escape closes the window from any
 * control.
 */
#include "app/MainWindow.h"
#include "FindControl.h"
#include "host/TextHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ControlEvents : public ::testing::Test
{
protected:
    // A fresh window per test, so a handler connected in one test never reaches another.
    MainWindow w;
};

} // namespace

TEST_F(ControlEvents, WriteRunsTheHandlerOnceAndBeforeReturning)
{
    int runs = 0;
    // Stands in for the clamp of the number boxes.
    QObject::connect(Find<EditBox>(w, "IntervalEdit"), &EditBox::contentChanged, [&] {
        ++runs;
        if (TextToInt(Find<EditBox>(w, "IntervalEdit")->Content()) > 10000)
            Find<EditBox>(w, "IntervalEdit")->SetContent("10000");
    });

    // 20000 is over the clamp, so the handler runs for this write and again for its own write of
    // 10000 inside it: runs is 2 and the box ends at 10000.
    Find<EditBox>(w, "IntervalEdit")->SetContent("20000");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Find<EditBox>(w, "IntervalEdit")->Content(), Text("10000"));

    Find<EditBox>(w, "IntervalEdit")->SetContent("500");
    EXPECT_EQ(runs, 3);
    Find<EditBox>(w, "IntervalEdit")->SetContent("500"); // the same text again is still a write
    EXPECT_EQ(runs, 4);
}

TEST_F(ControlEvents, SelectionWritesClampAndRaiseNoEvent)
{
    QSignalSpy selected(Find<ComboBox>(w, "Com1BaudCombo"), &ComboBox::itemSelected);
    QSignalSpy portSelected(Find<ComboBox>(w, "PortCombo"), &ComboBox::itemSelected);

    // 99 lies past the last item, so the selection clamps to index 8, the 230400 rate; a negative
    // index clears it to -1 with empty text.
    Find<ComboBox>(w, "Com1BaudCombo")->SetSelection(99);
    EXPECT_EQ(Find<ComboBox>(w, "Com1BaudCombo")->Selection(), 8);
    EXPECT_EQ(Find<ComboBox>(w, "Com1BaudCombo")->ItemText(Find<ComboBox>(w, "Com1BaudCombo")->Selection()), Text("230400"));
    Find<ComboBox>(w, "Com1BaudCombo")->SetSelection(-7);
    EXPECT_EQ(Find<ComboBox>(w, "Com1BaudCombo")->Selection(), -1);
    EXPECT_TRUE(Find<ComboBox>(w, "Com1BaudCombo")->currentText().isEmpty());

    // After Clear the list is empty, so selecting 0 finds nothing and the selection stays -1.
    Find<ComboBox>(w, "PortCombo")->Clear();
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->Selection(), -1);
    Find<ComboBox>(w, "PortCombo")->SetSelection(0);
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->Selection(), -1);
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->AddItem("COM4", 4), 0);
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->Selection(), -1); // adding never selects
    Find<ComboBox>(w, "PortCombo")->SetSelection(0);
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->ItemValue(0), 4);
    // An index past the end gives -1 as its value, and -1 as an index gives empty text.
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->ItemValue(1), -1);
    EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->ItemText(-1), Text());

    // Events are processed before counting, so a queued itemSelected would be caught as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(portSelected.count(), 0);
}

TEST_F(ControlEvents, ListIsFilledBeforeItShowsAndOnlyAFinalChoiceCounts)
{
    w.show();
    ComboBox *combo = Find<ComboBox>(w, "PortCombo");
    bool listWasShowing = true;
    int refreshes = 0;
    // The handler stands in for a port refresh and records whether the list was already visible,
    // which shows the refill happens before the popup appears.
    QObject::connect(combo, &ComboBox::aboutToDropDown, [&] {
        ++refreshes;
        listWasShowing = combo->view()->isVisible();
        combo->Clear();
        combo->AddItem("COM7", 7);
        combo->AddItem("COM2", 2);
        combo->SetSelection(0);
    });
    int selectionWhenDelivered = -2;
    bool deliveredInsideActivation = false;
    bool activating = false;
    // activating becomes true during activation and is reset only after the key clicks return, so
    // deliveredInsideActivation tells whether itemSelected fired synchronously inside it.
    QObject::connect(combo, &QComboBox::activated, [&] { activating = true; });
    QObject::connect(combo, &ComboBox::itemSelected, [&] {
        deliveredInsideActivation = activating;
        selectionWhenDelivered = combo->Selection();
    });
    QSignalSpy selected(combo, &ComboBox::itemSelected);

    // Opened and dismissed: the list was rebuilt, nothing was chosen.
    combo->showPopup();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(listWasShowing);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->model()->rowCount(), 2);
    // Escape in the open popup dismisses it without any choice.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(w.isVisible()); // Escape in the open list only closes the list

    // Opened and the second port chosen: one event, after the choice.
    combo->showPopup();
    EXPECT_EQ(refreshes, 2);
    // Down moves from the selected first item to the second, and Return confirms it. The event is
    // queued, so the count stays 0 until processEvents, and the delivered selection is 1.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    activating = false;
    EXPECT_EQ(selected.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(deliveredInsideActivation);
    EXPECT_EQ(selectionWhenDelivered, 1);
}

TEST_F(ControlEvents, TheOpenedBaudListShowsEveryRate)
{
    w.show();
    Find<ComboBox>(w, "Com4BaudCombo")->showPopup();
    QAbstractItemView *list = Find<ComboBox>(w, "Com4BaudCombo")->view();
    ASSERT_TRUE(list->isVisible());
    // The combo's height plus the popup's must reach at least 160 pixels, and row 8, the ninth
    // rate, must end inside the viewport, so no rate needs scrolling.
    EXPECT_GE(Find<ComboBox>(w, "Com4BaudCombo")->height() + list->window()->height(), 160);
    EXPECT_TRUE(list->visualRect(list->model()->index(8, 0)).bottom() <= list->viewport()->height());
    Find<ComboBox>(w, "Com4BaudCombo")->hidePopup();
}

TEST_F(ControlEvents, ProgramWritesReadBackByteForByte)
{
    // Bytes that are not valid GBK, a lone lead byte at the end included.
    const Text samples[] = {"SEND \xB4\xC5\xA5", "\x80\xFF" "abc", "<\xB4\xED\xCE\xF3>", "+++@@@AAA=?\r\n", "\xA3"};
    for (const Text &bytes : samples) {
        SCOPED_TRACE(bytes);
        Find<EditBox>(w, "ReceiveTextEdit")->SetContent(bytes);
        EXPECT_EQ(Find<EditBox>(w, "ReceiveTextEdit")->Content(), bytes);
        Find<EditBox>(w, "VersionEdit")->SetContent(bytes); // disabled, and still shows what is written
        EXPECT_EQ(Find<EditBox>(w, "VersionEdit")->Content(), bytes);
        Find<Button>(w, "SendButton")->SetCaption(bytes);
        EXPECT_EQ(Find<Button>(w, "SendButton")->Caption(), bytes);
        Find<Label>(w, "HintLabel")->SetCaption(bytes);
        EXPECT_EQ(Find<Label>(w, "HintLabel")->Caption(), bytes);
        // AddItem returns the new item's index, which is where its text is read back.
        const int index = Find<ComboBox>(w, "PortCombo")->AddItem(bytes, 5);
        EXPECT_EQ(Find<ComboBox>(w, "PortCombo")->ItemText(index), bytes);
    }
}

TEST_F(ControlEvents, TypedInputIsFilteredPastesAreNot)
{
    w.show();
    int changes = 0;
    QObject::connect(Find<EditBox>(w, "IntervalEdit"), &EditBox::contentChanged, [&] { ++changes; });

    // Of these keys only the digits and the minus pass, giving 12-3; changes is 4, one per
    // accepted character, so a rejected key raises no change event.
    QTest::keyClicks(Find<EditBox>(w, "IntervalEdit"), "1a2 B-3.");
    EXPECT_EQ(Find<EditBox>(w, "IntervalEdit")->Content(), Text("12-3"));
    EXPECT_EQ(changes, 4);
    QTest::keyClick(Find<EditBox>(w, "IntervalEdit"), Qt::Key_Backspace);
    EXPECT_EQ(Find<EditBox>(w, "IntervalEdit")->Content(), Text("12-"));

    QTest::keyClicks(Find<EditBox>(w, "SendTextEdit"), "ab 1");
    EXPECT_EQ(Find<EditBox>(w, "SendTextEdit")->Content(), Text("ab 1"));

    // A paste goes in unfiltered and reads back as its GBK bytes.
    Find<EditBox>(w, "IntervalEdit")->SetContent("");
    QApplication::clipboard()->setText(QString::fromUtf8("\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90")); // full-width 500
    QTest::keyClick(Find<EditBox>(w, "IntervalEdit"), Qt::Key_V, Qt::ControlModifier);
    // The paste bypasses the digit filter, so the three full-width characters arrive as six GBK
    // bytes, two for each.
    EXPECT_EQ(Find<EditBox>(w, "IntervalEdit")->Content(), Text("\xA3\xB5\xA3\xB0\xA3\xB0"));
    Find<EditBox>(w, "TimeoutEdit")->SetContent("");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(Find<EditBox>(w, "TimeoutEdit"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Find<EditBox>(w, "TimeoutEdit")->Content(), Text("abc"));

    // The program's own writes are never filtered.
    Find<EditBox>(w, "TimeoutEdit")->SetContent("x-1y");
    EXPECT_EQ(Find<EditBox>(w, "TimeoutEdit")->Content(), Text("x-1y"));
}

// A key as an X11 desktop delivers it, with the text it carries: Delete
// carries 0x7F, Backspace 0x08, Tab 0x09, Ctrl with a letter that letter's
// control code, the arrows and Home and End none.
void Press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString text;
    // Keys that carry no text, such as the arrows, Home and End, keep text empty. Digits carry
    // their own character, so the number-box filter sees a printable digit.
    if (key == Qt::Key_Delete)
        text = QChar(0x7F);
    else if (key == Qt::Key_Backspace)
        text = QChar(0x08);
    else if (key == Qt::Key_Tab)
        text = QChar(0x09);
    else if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QChar(key - Qt::Key_A + 1);
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        text = QChar('0' + (key - Qt::Key_0));
    // The key is sent with this text rather than QTest's default, so the filter sees what a
    // desktop delivers.
    QTest::sendKeyEvent(QTest::Click, widget, key, text, modifiers);
}

// The keys a user edits with pass the filter of the number boxes: only a typed
// printable character is held to digits and minus.
TEST_F(ControlEvents, EditingKeysWorkInTheNumberBoxes)
{
    w.show();
    // The window is made active so that the focus set below is real and Tab can move it.
    QApplication::setActiveWindow(&w);
    for (const char *name : {"TimeoutEdit", "IntervalEdit"}) {
        SCOPED_TRACE(name);
        EditBox *box = Find<EditBox>(w, name);
        box->setFocus();
        box->SetContent("");
        for (Qt::Key digit : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            Press(box, digit);
        // Trace: 1234, then Home and Delete drop the 1 for 234, and End and Backspace drop the 4
        // for 23. Left puts the cursor before the 3 and Delete drops it for 2, and Right and 5
        // give 25.
        Press(box, Qt::Key_Home);
        Press(box, Qt::Key_Delete);
        EXPECT_EQ(box->Content(), Text("234"));
        Press(box, Qt::Key_End);
        Press(box, Qt::Key_Backspace);
        EXPECT_EQ(box->Content(), Text("23"));
        Press(box, Qt::Key_Left);
        Press(box, Qt::Key_Delete);
        EXPECT_EQ(box->Content(), Text("2"));
        Press(box, Qt::Key_Right);
        Press(box, Qt::Key_5);
        EXPECT_EQ(box->Content(), Text("25"));

        // Select all and copy put 25 on the clipboard, and cut empties the box. Two pastes give
        // 2525, and one undo takes back the last paste, leaving 25.
        Press(box, Qt::Key_A, Qt::ControlModifier);
        Press(box, Qt::Key_C, Qt::ControlModifier);
        Press(box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(box->Content(), Text(""));
        Press(box, Qt::Key_V, Qt::ControlModifier);
        Press(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->Content(), Text("2525"));
        Press(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->Content(), Text("25"));

        // Tab must move the focus on rather than enter text, leaving the content as it was.
        Press(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(box->Content(), Text("25"));
    }
}

// What the user enters is cut to what goes out on the line in good time; the
// program's own writes are not.
TEST_F(ControlEvents, TypedAndPastedInputIsHeldToItsLength)
{
    w.show();
    EditBox *line = Find<EditBox>(w, "SendTextEdit");
    // A 2000-character paste into the send line is cut to 900 bytes, and a character typed once
    // the line is full is dropped.
    QApplication::clipboard()->setText(QString(2000, QLatin1Char('a')));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->Content(), Text(900, 'a'));
    QTest::keyClicks(line, "b");
    EXPECT_EQ(line->Content(), Text(900, 'a'));

    // Pasted into the middle, what fits goes in and the tail stays.
    line->SetContent(Text(892, 'a') + "tail");
    // 892 + 4 bytes leave room for 4 more, but the paste is 6 bytes. So only the first two
    // characters go in, as four bytes, never half of one, and the cursor ends at 10 + 2 = 12.
    line->setCursorPosition(10);
    QApplication::clipboard()->setText(QString::fromUtf8("\xE4\xB8\xB2\xE5\x8F\xA3\xE4\xB8\xB2")); // 串口串: 6 bytes in GBK
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->Content(), Text(10, 'a') + "\xB4\xAE\xBF\xDA" + Text(882, 'a') + "tail");
    EXPECT_EQ(line->cursorPosition(), 12);

    EditBox *timeout = Find<EditBox>(w, "TimeoutEdit");
    timeout->SetContent("");
    QApplication::clipboard()->setText(QString(1000, QLatin1Char('7')));
    QTest::keyClick(timeout, Qt::Key_V, Qt::ControlModifier);
    // The timeout box keeps only 250 of the 1000 pasted digits.
    EXPECT_EQ(timeout->Content().size(), 250u);

    // A program write is not cut: all 5000 bytes stay.
    line->SetContent(Text(5000, 'p'));
    EXPECT_EQ(line->Content(), Text(5000, 'p'));
}

TEST(WindowEscape, ClosesTheWindowFromAnyControl)
{
    const char *const names[] = {"SendTextEdit", "IntervalEdit", "PortCombo", "Com1BaudCombo", "ConnButton"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        // A new window per control, because each Escape closes the one it is sent to.
        MainWindow w;
        QWidget *const controls[] = {Find<EditBox>(w, "SendTextEdit"), Find<EditBox>(w, "IntervalEdit"), Find<ComboBox>(w, "PortCombo"), Find<ComboBox>(w, "Com1BaudCombo"), Find<Button>(w, "ConnButton")};
        QWidget *control = controls[i];
        QSignalSpy closing(&w, &MainWindow::closing);
        w.show();
        QApplication::setActiveWindow(&w);
        control->setFocus();
        // Text is typed into the send line first, so Escape closes the window even with unsent
        // input there.
        QTest::keyClicks(Find<EditBox>(w, "SendTextEdit"), "typing");
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        // The closing signal fires exactly once for one Escape.
        EXPECT_EQ(closing.count(), 1);
    }
}
