// The Qt main window offscreen: key buffer, text grid and scrolling, the ignored close, the
// UTF-8 texts in title, message boxes and line input, menus while busy and their marks,
// the key wait, the repaint after a menu choice, Qt's German texts and the file dialog.
#include "platform/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/qt/qt_translation.h"

namespace kanalkit {
namespace {

// Drives a QtWindow by sending Qt events straight to its widgets and reading back keys, pixels and
// widget states. Calls such as ShowMessage, ReadLine, SelectFile, WaitForKey and RunEventLoop
// block in an event loop of their own, so a test queues a QTimer beforehand that acts from inside
// the call and makes it end. The flag seen proves that such a callback really ran. Menu handlers
// are plain functions and reach the test through namespace variables, which must be set before
// RunEventLoop starts.
class QtWindowTest : public ::testing::Test {
 protected:
  // WindowLooksAsSet expects exactly this place and size again.
  void SetUp() override { window_.Open(20, 10, 640, 480); }

  void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    // sendEvent handles the event before it returns, so the event may live on the stack and the
    // key is in the buffer afterwards.
    QCoreApplication::sendEvent(window_.TextArea(), &press);
  }
  // The key is Key_A for every character, because the text of the event decides the code.
  void PressChar(char c) { Press(Qt::Key_A, Qt::NoModifier, QString(QChar(c))); }

  std::vector<int> TakeAllKeys() {
    // Empties the buffer, oldest key first; a later call returns only what was pressed since.
    std::vector<int> keys;
    while (std::optional<int> key = window_.TakeKey()) keys.push_back(*key);
    return keys;
  }

  QtWindow window_;
};

TEST_F(QtWindowTest, FortyNineKeysLeaveTheLastFortyEight) {
  const std::string typed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW";
  // Guards the sample itself: 26 small letters and A to W, 23 more, are one key above the buffer's
  // 48.
  ASSERT_EQ(typed.size(), 49u);
  for (char c : typed) PressChar(c);
  const std::vector<int> keys = TakeAllKeys();
  // Expected from b on: the oldest key gives way and the newest is kept.
  EXPECT_EQ(keys, std::vector<int>(typed.begin() + 1, typed.end()));
}

TEST_F(QtWindowTest, KeyCodesAndPressesThatAreNotKeys) {
  const struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    // nullopt means the press must leave nothing in the buffer. Otherwise a character gives its
    // Unicode value, and a key without text gives KeyOther. The euro sign arrives as Key_A yet
    // yields 0x20AC, so codes do not fit in one byte.
    std::optional<int> code;
  } cases[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", KeyEscape},
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 13},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
      {"Tab stays a key", Qt::Key_Tab, Qt::NoModifier, "\t", 9},
      {"letter", Qt::Key_X, Qt::NoModifier, "x", 'x'},
      {"umlaut", Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("ü"), 0xFC},
      {"euro sign, its Unicode value", Qt::Key_A, Qt::NoModifier, QString::fromUtf8("€"), 0x20AC},
      {"arrow", Qt::Key_Left, Qt::NoModifier, "", KeyOther},
      {"function key", Qt::Key_F1, Qt::NoModifier, "", KeyOther},
      {"lone Shift", Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
      {"lone Ctrl", Qt::Key_Control, Qt::ControlModifier, "", std::nullopt},
      {"lone AltGr", Qt::Key_AltGr, Qt::NoModifier, "", std::nullopt},
      {"menu access key Alt+D", Qt::Key_D, Qt::AltModifier, "d", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(c.key, c.mods, c.text);
    // Taking all keys also shows that one press made no more than one entry, and clears the buffer
    // for the next case.
    const std::vector<int> keys = TakeAllKeys();
    if (c.code) {
      EXPECT_EQ(keys, std::vector<int>{*c.code});
    } else {
      EXPECT_TRUE(keys.empty());
    }
  }
}

TEST_F(QtWindowTest, KeyPressedBeforeClearWindowIsStillPending) {
  PressChar('q');
  // Clears the text only; a key typed ahead must survive it.
  window_.ClearWindow();
  EXPECT_EQ(window_.TakeKey(), 'q');
  EXPECT_EQ(window_.TakeKey(), std::nullopt);
}

TEST_F(QtWindowTest, EndLineScrollsOnlyWhenTheNextLineFallsBelowTheBottom) {
  window_.ClearWindow();
  const int width = window_.TextImage().width();
  const int lineHeight = window_.LineHeight();
  // Integer division leaves out a partly visible row: with 410 pixels and rows of 20, 20 lines
  // count.
  const int fullLines = window_.TextImage().height() / lineHeight;
  // Three rows keep the first, the second and the last apart for the comparisons below.
  ASSERT_GE(fullLines, 3);
  auto lineImage = [&](int line) {
    return window_.TextImage().copy(0, line * lineHeight, width, lineHeight);
  };
  window_.WriteText("11111111");
  window_.EndLine();
  window_.WriteText("########");
  const QImage first = lineImage(0);
  const QImage second = lineImage(1);
  // If both rows looked alike, the checks for scrolling would prove nothing.
  ASSERT_NE(first, second);

  while (window_.TextLine() < fullLines - 1) window_.EndLine();
  EXPECT_EQ(lineImage(0), first) << "scrolled although the last line still fits";

  // Written on the last row, so everything moves up by one row while the text position stays on
  // the last.
  window_.EndLine();
  EXPECT_EQ(window_.TextLine(), fullLines - 1);
  EXPECT_EQ(window_.TextColumn(), 0);
  EXPECT_EQ(lineImage(0), second);
  // Made in the image's own format, because QImage counts images of different formats as unequal.
  QImage blank(width, lineHeight, window_.TextImage().format());
  blank.fill(Qt::white);
  EXPECT_EQ(lineImage(fullLines - 1), blank);
}

// Lines that come faster than the screen is drawn only move rows; what is drawn then is what
// drawing every line would have shown.
TEST_F(QtWindowTest, AFloodOfLinesShowsTheSameAsLinesDrawnOneByOne) {
  const int fullLines = window_.TextImage().height() / window_.LineHeight();
  ASSERT_GE(fullLines, 3);
  auto line = [](int n) { return "Zeile " + std::to_string(n) + " nicht gesendet: Köln;*"; };
  window_.ClearWindow();
  for (int n = 0; n < 1000; ++n) {
    window_.WriteText(line(n));
    window_.EndLine();
  }
  // A copy, so that clearing and drawing again below cannot change it.
  const QImage flood = window_.TextImage().copy();
  window_.ClearWindow();
  // Only the lines still visible after the flood: with 20 rows these are 981 to 999. They fill 19
  // rows and leave the position on the empty last one, so the second drawing never scrolls.
  for (int n = 1000 - (fullLines - 1); n < 1000; ++n) {
    window_.WriteText(line(n));
    window_.EndLine();
  }
  EXPECT_EQ(window_.TextLine(), fullLines - 1);
  EXPECT_EQ(window_.TextImage(), flood);
}

TEST_F(QtWindowTest, LineLongerThanTheWindowDrawsWhatShowsAndMovesOn) {
  // A table or settings line of megabytes: only the visible part is drawn, nothing overflows.
  window_.ClearWindow();
  const std::string huge(10'000'000, 'W');
  window_.WriteText(huge);
  // The second write starts far outside the visible part, so the position must be carried on
  // without drawing.
  window_.WriteText(huge);
  EXPECT_GT(window_.TextColumn(), window_.TextImage().width() / window_.CharWidth());
  window_.EndLine();
  window_.WriteText("x");
  // The long text did not wrap: 20 million characters and one EndLine move the position down by a
  // single row.
  EXPECT_EQ(window_.TextLine(), 1);
  EXPECT_EQ(window_.TextColumn(), 1);
}

// The grid holds characters, not bytes: what follows a letter of two, three or four UTF-8 bytes
// stands where it stands after a letter of one.
TEST_F(QtWindowTest, EachCharacterTakesOneCell) {
  const struct Case {
    const char* what;
    std::string text;
    // Counted in characters: the four-byte letter with its exclamation mark fills two cells,
    // though UTF-16 needs two units for that letter alone. A byte that is no UTF-8 still takes one
    // cell.
    int cells;
  } cases[] = {
      {"ASCII", "abc", 3},
      {"umlauts", "Köln", 4},
      {"euro sign and dash", "€–", 2},
      {"beyond the 16-bit range", "\xF0\x9D\x84\x9E!", 2},
      {"a byte that is no UTF-8",
       "\xFF"
       "a",
       2},
  };
  const int lineHeight = window_.LineHeight();
  const int cell = window_.CharWidth();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.ClearWindow();
    window_.WriteText(c.text);
    EXPECT_EQ(window_.TextColumn(), c.cells);
    // The x is the probe: its cell must match the x drawn after as many spaces, which shows that
    // drawing and TextColumn agree.
    window_.WriteText("x");
    const QImage after = window_.TextImage().copy(c.cells * cell, 0, cell, lineHeight);
    window_.ClearWindow();
    window_.WriteText(std::string(static_cast<std::size_t>(c.cells), ' ') + "x");
    EXPECT_EQ(window_.TextImage().copy(c.cells * cell, 0, cell, lineHeight), after);
  }
  // A long line of umlauts moves the text position by its characters.
  window_.ClearWindow();
  std::string umlauts;
  for (int i = 0; i < 1000; ++i) umlauts += "ä";
  window_.WriteText(umlauts);
  // The text has 2000 bytes, so a count of bytes would give twice this value.
  EXPECT_EQ(window_.TextColumn(), 1000);
}

TEST_F(QtWindowTest, CloseRequestIsIgnoredUntilClose) {
  // Qt creates a close event as accepted, so a refusal can come only from the window itself.
  QCloseEvent request;
  QCoreApplication::sendEvent(window_.MainWidget(), &request);
  EXPECT_FALSE(request.isAccepted());
  EXPECT_TRUE(window_.MainWidget()->isVisible());
  window_.Close();
  EXPECT_FALSE(window_.MainWidget()->isVisible());
}

TEST_F(QtWindowTest, WindowLooksAsSet) {
  // The frame geometry, so the size given to Open includes title bar and border.
  EXPECT_EQ(window_.MainWidget()->frameGeometry(), QRect(20, 10, 640, 480));
  const char* title = "KANALKIT.EXE = Testversion de QQ0QQ   20.02.2008 ßüöÄ";
  window_.SetTitle(title);
  EXPECT_EQ(window_.MainWidget()->windowTitle(), QString::fromUtf8(title));

  // The icon is drawn for 16 pixels; at 32 each of its pixels is a square of four, so the
  // drawing is the same at both sizes, and it is a drawing: a shape on a clear ground.
  const QIcon windowIcon = window_.MainWidget()->windowIcon();
  const QImage small = windowIcon.pixmap(16, 16).toImage();
  const QImage large = windowIcon.pixmap(32, 32).toImage();
  ASSERT_EQ(small.size(), QSize(16, 16));
  ASSERT_EQ(large.size(), QSize(32, 32));
  // Smooth scaling averages each two-by-two square; four equal pixels give back their colour, so
  // any detail drawn only at 32 would show up as a difference.
  EXPECT_EQ(large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), small);
  EXPECT_EQ(qAlpha(small.pixel(0, 0)), 0);
  QSet<QRgb> colours;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) colours.insert(small.pixel(x, y));
  }
  // The clear ground counts as one of the colours.
  EXPECT_GE(colours.size(), 5);

  QStatusBar* status = window_.MainWidget()->statusBar();
  window_.SetStatus("Kanal 17 übertragen");
  window_.SetProgress(420);
  // SetStatus and SetProgress only note their values; this call puts them into the widgets.
  window_.ShowPending();  // as before every wait
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->findChild<QLabel*>()->text(), QString::fromUtf8("Kanal 17 übertragen"));
  // The bar beside the text, Qt's own, filled as the transfer says.
  QProgressBar* bar = status->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 420);
  EXPECT_EQ(bar->maximum(), 1000);
  // A new text and value while the line shows are set and painted at the next wait, where the
  // link's time does not run on drawing.
  window_.SetStatus("Kanal 18");
  window_.SetProgress(1000);
  // Still the old text and value: the setters alone must not touch the widgets while the line
  // shows.
  EXPECT_EQ(status->findChild<QLabel*>()->text(), QString::fromUtf8("Kanal 17 übertragen"));
  EXPECT_EQ(bar->value(), 420);
  window_.ShowPending();
  EXPECT_EQ(status->findChild<QLabel*>()->text(), "Kanal 18");
  EXPECT_EQ(bar->value(), 1000);
  // Without a wait (a flood of refused rows), a look for keys shows them once they are older
  // than the window's drawing interval.
  window_.SetStatus("Zeile 19");
  window_.SetProgress(500);
  // Waits until the noted values are older than the drawing interval, so the next look for a key
  // must show them.
  std::this_thread::sleep_for(QtWindow::DrawInterval + std::chrono::milliseconds(10));
  // Called for its drawing; the returned key does not matter.
  window_.TakeKey();
  EXPECT_EQ(status->findChild<QLabel*>()->text(), "Zeile 19");
  EXPECT_EQ(bar->value(), 500);
  // An empty text hides the line and the bar at once, without waiting for ShowPending.
  window_.SetStatus("");
  EXPECT_FALSE(status->isVisible());
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(QtWindowTest, MessageBoxHasItsIconTextAndOneDefaultOk) {
  const struct Case {
    MessageIcon icon;
    QMessageBox::Icon shown;
    const char* text;
  } cases[] = {{MessageIcon::Warning, QMessageBox::Warning, "178 Kann COM-Port nicht öffnen !"},
               {MessageIcon::Stop, QMessageBox::Critical, "Größe Ä"},
               {MessageIcon::Information, QMessageBox::Information, "Fertig: 2 Kanäle gelesen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool seen = false;
    // Queued before ShowMessage blocks and run by the box's own event loop, when the box is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->parent(), window_.MainWidget());
      EXPECT_EQ(box->windowTitle(), "KANALKIT");
      EXPECT_EQ(box->icon(), c.shown);
      EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
      ASSERT_EQ(box->buttons().size(), 1);
      EXPECT_EQ(box->buttons()[0]->text(), "OK");
      // The cast brings both pointers to the same type, as defaultButton returns a QPushButton and
      // buttons a list of QAbstractButton.
      EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->buttons()[0]);
      // Closes the box; ShowMessage returns only after that.
      box->defaultButton()->click();
    });
    window_.ShowMessage(c.text, c.icon);
    EXPECT_TRUE(seen);
  }
}

TEST_F(QtWindowTest, ReadLineTakesTheTypedTextAtTheTextPosition) {
  window_.ClearWindow();
  // Moves to row 1, so the field's place can be told from the window's top edge.
  window_.EndLine();
  const std::string prompt = "Weitermachen : ? ";
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QLineEdit* edit = window_.LineInput();
    ASSERT_NE(edit, nullptr);
    seen = true;
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_EQ(edit->geometry().top(), window_.LineHeight());
    // The prompt is plain ASCII, so its size equals its cells: 17 characters put the typed text at
    // 17 cell widths.
    const int textX = static_cast<int>(prompt.size()) * window_.CharWidth();
    EXPECT_LE(edit->geometry().left(), textX);
    // The field may begin up to one cell further left, which leaves room for its inner margin, so
    // that the text and not the edge stands at the position.
    EXPECT_GT(edit->geometry().left(), textX - window_.CharWidth());
    EXPECT_EQ(window_.MainWidget()->focusWidget(), edit);
    // An umlaut and a comma are included, as both must come back unchanged in the line.
    for (const char* part : {"J", "ä", ",", "x"}) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromUtf8(part));
      QCoreApplication::sendEvent(edit, &key);
    }
    // Enter ends the field and lets ReadLine return.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(edit, &enter);
  });
  EXPECT_EQ(window_.ReadLine(prompt, 255), "Jä,x");
  EXPECT_TRUE(seen);
  EXPECT_EQ(window_.LineInput(), nullptr);
  // One row below the input line: the prompt stood on row 1 and Enter moved on.
  EXPECT_EQ(window_.TextLine(), 2);
  EXPECT_EQ(window_.TextColumn(), 0);
  EXPECT_TRUE(TakeAllKeys().empty()) << "typed text must not reach the key buffer";
}

// The menu handler is a plain function: the test reaches its state through these.
QtWindow* handlerWindow = nullptr;
// Slots in the order in which the handler really got them; dropped choices must not appear.
std::vector<int> handledSlots;
// Filled by the test as slot 1, slot 2 and slot 21. The timer callbacks capture nothing and reach
// the items through it.
std::vector<QAction*> menuItems;

void RecordChoice(int slot) {
  handledSlots.push_back(slot);
  if (slot == 1) {
    // Choices made while the handler runs are dropped, in TakeKey and in the key wait.
    menuItems[1]->trigger();
    // Slot 2 was triggered just above, while slot 1 is still being handled; this look for keys has
    // to drop it.
    handlerWindow->TakeKey();
    QTimer::singleShot(10, [] { menuItems[2]->trigger(); });
    QTimer::singleShot(30, [] {
      // The key that ends the wait, sent 20 ms after the choice of slot 21, so that choice falls
      // inside the wait.
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
      QCoreApplication::sendEvent(handlerWindow->TextArea(), &key);
    });
    handlerWindow->WaitForKey(5000);
    // Back in the event loop, the next choice is acted upon again.
    QTimer::singleShot(20, [] { menuItems[1]->trigger(); });
  } else {
    // Exits only after 100 ms, which gives a wrongly kept choice time to show up in handledSlots.
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
  }
}

TEST_F(QtWindowTest, MenusAreBuiltBySlotAndChoicesWhileBusyAreDropped) {
  window_.BuildMenuBar({{"CA&T", {{"&4800", 1}, {"&9600", 2}}}, {"&Info", {{"&Ende", 21}}}});
  QMenuBar* bar = window_.MainWidget()->menuBar();
  ASSERT_EQ(bar->actions().size(), 2);
  // The ampersand stays in the text; Qt takes the letter after it as the access key.
  EXPECT_EQ(bar->actions()[0]->text(), "CA&T");
  QMenu* first = bar->actions()[0]->menu();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->actions().size(), 2);
  EXPECT_EQ(first->actions()[1]->text(), "&9600");

  handlerWindow = &window_;
  handledSlots.clear();
  menuItems = {first->actions()[0], first->actions()[1], bar->actions()[1]->menu()->actions()[0]};
  QTimer::singleShot(0, [] { menuItems[0]->trigger(); });
  // exit, not quit: quit first asks the windows to close, and this one refuses.
  QTimer guard;
  // Ends the loop after five seconds if no handler does, so a lost choice fails the comparison
  // instead of hanging the run.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(0); });
  guard.start(5000);
  window_.RunEventLoop(RecordChoice);
  // Slot 2 appears once though it was triggered twice, and slot 21 not at all.
  EXPECT_EQ(handledSlots, (std::vector<int>{1, 2}));
  // WaitForKey ends on the key but leaves it in the buffer for the next TakeKey.
  EXPECT_EQ(TakeAllKeys(), std::vector<int>{'z'});

  window_.RemoveMenuBar();
  EXPECT_TRUE(bar->actions().isEmpty());
}

TEST_F(QtWindowTest, KeyWaitEndsOnKeyOnDeactivationOrWhenIdle) {
  QElapsedTimer timer;
  timer.start();
  window_.WaitForKey(100);
  // A little below 100, since Qt's timers may fire slightly early.
  EXPECT_GE(timer.elapsed(), 90);

  // A click neither ends the wait nor reaches the window.
  struct ClickSpy : QObject {
    int clicks = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress) ++clicks;
      // The event is only counted and passed on, so the spy does not change what it watches.
      return false;
    }
  } spy;
  window_.TextArea()->installEventFilter(&spy);
  QTimer::singleShot(10, [&] {
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.TextArea(), &click);
  });
  QTimer::singleShot(60, [&] { PressChar('k'); });
  timer.restart();
  window_.WaitForKey(10000);
  EXPECT_LT(timer.elapsed(), 5000);
  // The click comes at 10 ms and the key at 60 ms, so at least 50 ms show that the key ended the
  // wait.
  EXPECT_GE(timer.elapsed(), 50) << "the click ended the wait";
  EXPECT_EQ(spy.clicks, 0);
  EXPECT_EQ(TakeAllKeys(), std::vector<int>{'k'});

  QTimer::singleShot(10, [&] {
    // Sent by hand, as no other window takes the focus here. The wait must then end without a key.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window_.MainWidget(), &deactivate);
  });
  timer.restart();
  window_.WaitForKey(10000);
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(TakeAllKeys().empty());
}

TEST_F(QtWindowTest, KeyWaitEndsAtOnceWithoutTheKeyboardFocus) {
  QWidget other;
  other.setGeometry(700, 10, 200, 100);
  other.show();
  other.activateWindow();
  QElapsedTimer waited;
  waited.start();
  // Activation can take a few turns of the event loop, so events are handled until it has moved,
  // for at most three seconds.
  while (window_.MainWidget()->isActiveWindow() && waited.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_FALSE(window_.MainWidget()->isActiveWindow());
  QElapsedTimer timer;
  timer.start();
  // The deactivation is already past, so no event will come to end this wait; WaitForKey has to
  // look at the window's present state.
  window_.WaitForKey(10000);
  EXPECT_LT(timer.elapsed(), 1000);
}

// What the repaint test's handler sees of the window: whether the menu was still open and
// which parts were painted during Repaint.
bool menuStillOpen = true;
QMenu* openMenu = nullptr;
std::vector<QObject*> painted;

// Notes which widget gets a paint event and lets the event through, so the painting itself still
// happens.
struct PaintSpy : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(watched);
    return false;
  }
};

void RepaintAndLook(int) {
  PaintSpy spy;
  // The text area scrolls, so its content is painted on the inner viewport, which Qt gives this
  // object name.
  handlerWindow->TextArea()
      ->findChild<QWidget*>("qt_scrollarea_viewport")
      ->installEventFilter(&spy);
  handlerWindow->MainWidget()->menuBar()->installEventFilter(&spy);
  // Looked at right after the call, before the event loop runs again: Repaint must paint now and
  // not merely ask for it.
  handlerWindow->Repaint();
  menuStillOpen = openMenu->isVisible();
  QCoreApplication::exit(0);
}

TEST_F(QtWindowTest, RepaintAfterAMenuChoiceDrawsTheWindowWithTheMenuClosed) {
  window_.BuildMenuBar({{"&Daten", {{"&Vom FT857D lesen", 15}, {"&Ende", 17}}}});
  openMenu = window_.MainWidget()->menuBar()->actions()[0]->menu();
  handlerWindow = &window_;
  // Set to true so that a handler that never runs cannot pass for a closed menu.
  menuStillOpen = true;
  painted.clear();
  QTimer::singleShot(0, [] {
    // The user picks the item in the open drop-down.
    openMenu->popup(handlerWindow->MainWidget()->mapToGlobal(QPoint(10, 30)));
    // Marks the item first, because Enter picks the active one.
    openMenu->setActiveAction(openMenu->actions()[0]);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(openMenu, &enter);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(5000);
  window_.RunEventLoop(RepaintAndLook);
  // Still running means the handler ended the loop, not the guard.
  EXPECT_TRUE(guard.isActive()) << "the choice never reached the handler";
  EXPECT_FALSE(menuStillOpen);
  auto wasPainted = [](QObject* part) {
    // At least once, since the number of paint events per repaint is up to Qt.
    return std::count(painted.begin(), painted.end(), part) >= 1;
  };
  EXPECT_TRUE(wasPainted(window_.TextArea()->findChild<QWidget*>("qt_scrollarea_viewport")));
  EXPECT_TRUE(wasPainted(window_.MainWidget()->menuBar()));
}

TEST_F(QtWindowTest, SpeedAndPortItemsMarkOnlyTheChoiceTheProgramMade) {
  // The third number joins items into one group of choices; an item without it, such as Ende, gets
  // no mark.
  window_.BuildMenuBar({{"CA&T", {{"&4800", 1, 1}, {"&9600", 2, 1}, {"&Ende", 4}}},
                        {"&COM", {{"COM&1", 7, 2}, {"COM&2", 8, 2}, {"&Ende", 12}}}});
  QMenuBar* bar = window_.MainWidget()->menuBar();
  const QList<QAction*> cat = bar->actions()[0]->menu()->actions();
  const QList<QAction*> com = bar->actions()[1]->menu()->actions();
  auto marks = [](const QList<QAction*>& items) {
    std::vector<bool> checked;
    for (QAction* item : items) checked.push_back(item->isChecked());
    return checked;
  };
  EXPECT_EQ(cat[0]->text(), "&4800");
  EXPECT_EQ(com[1]->text(), "COM&2");
  EXPECT_TRUE(cat[0]->isCheckable());
  ASSERT_NE(cat[0]->actionGroup(), nullptr);
  EXPECT_TRUE(cat[0]->actionGroup()->isExclusive());
  EXPECT_FALSE(cat[2]->isCheckable()) << "Ende is no choice";
  EXPECT_EQ(marks(cat), (std::vector<bool>{false, false, false})) << "the preset is no choice";

  // SetChecked finds the item by its slot in whatever menu holds it, so a mark in one group leaves
  // the other group alone.
  window_.SetChecked(2);
  window_.SetChecked(7);
  EXPECT_EQ(marks(cat), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(marks(com), (std::vector<bool>{true, false, false}));
  window_.SetChecked(1);
  window_.SetChecked(4);  // not a choice: nothing changes
  EXPECT_EQ(marks(cat), (std::vector<bool>{true, false, false}));

  // A choice the program drops (no handler runs here) leaves the mark where it was.
  com[1]->trigger();
  // Qt marks a checkable item by itself when it is triggered. The window has to take that back, as
  // only SetChecked may move the mark.
  EXPECT_EQ(marks(com), (std::vector<bool>{true, false, false}));
  com[0]->trigger();
  // Triggering the marked item again must not clear its mark either.
  EXPECT_EQ(marks(com), (std::vector<bool>{true, false, false}));
}

TEST_F(QtWindowTest, QtTextsAreGermanAndTheFileDialogShowsItsColumns) {
  // Lives as long as the test: a QTranslator removes itself from the application when destroyed,
  // so other tests keep their texts.
  QTranslator german;
  ASSERT_TRUE(InstallGermanQtTexts(german)) << "qtbase_de missing: run scripts/install-deps.sh";
  // Built after the translator is installed, because the standard buttons get their texts when
  // they are made.
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), "OK");

  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->windowTitle(), "Fileselect");
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn).toStdString(), "Suchen in:");
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName).toStdString(), "Datei&name:");
    EXPECT_EQ(dialog->labelText(QFileDialog::FileType).toStdString(), "Dateien des Typs:");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "Öffnen");
    EXPECT_EQ(dialog->labelText(QFileDialog::Reject).toStdString(), "Abbrechen");
    // The detail list belongs to Qt's own dialog; a dialog drawn by the system would have no such
    // child.
    auto* view = dialog->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    ASSERT_GE(header->count(), 4);
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Größe");
    int widths = 0;
    for (int column = 0; column < header->count(); ++column) {
      SCOPED_TRACE(column);
      // No column may be narrower than its title needs, while the sum below must still fit the
      // view without scrolling.
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
      widths += header->sectionSize(column);
    }
    EXPECT_LE(widths, view->viewport()->width()) << "the columns do not fit side by side";
    dialog->reject();
  });
  // A rejected dialog gives an empty path, which callers can tell from a chosen file.
  EXPECT_EQ(window_.SelectFile("Fileselect", {{"FT_*.CSV", "FT_*.CSV"}}, "/tmp"), "");
  EXPECT_TRUE(seen);
}

// The dialog opens on the first filter, and every filter lists its names in any case: a table
// saved as "Mein.csv" is a table on Linux too.
TEST_F(QtWindowTest, TheFileDialogsFiltersListTheirNamesInAnyCase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"FT_EINS.CSV", "ft_zwei.csv", "KANALKIT.CSV", "Mein.csv", "notiz.txt"})
    QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  const std::vector<FileFilter> filters = {
      {"FT_*.CSV", "FT_*.CSV"}, {"Alle Tabellen", "*.CSV"}, {"Alle Dateien", "*"}};
  // Sorted with capitals first, as the lambda names sorts, so Mein.csv stands before ft_zwei.csv.
  // The first filter leaves out KANALKIT.CSV, and only the last one shows notiz.txt.
  const std::vector<QStringList> listed = {
      {"FT_EINS.CSV", "ft_zwei.csv"},
      {"FT_EINS.CSV", "KANALKIT.CSV", "Mein.csv", "ft_zwei.csv"},
      {"FT_EINS.CSV", "KANALKIT.CSV", "Mein.csv", "ft_zwei.csv", "notiz.txt"}};
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({"FT_*.CSV (FT_*.CSV)", "Alle Tabellen (*.CSV)", "Alle Dateien (*)"}));
    // Read before the loop below selects others, so this is the filter the dialog opened with.
    EXPECT_EQ(dialog->selectedNameFilter(), "FT_*.CSV (FT_*.CSV)");
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The names the view lists now; the model fills in the background.
    auto names = [&] {
      QStringList shown;
      // Rows are counted below the opened folder, since the model's own root is the whole file
      // system.
      const QModelIndex root = model->index(dir.path());
      for (int row = 0; row < model->rowCount(root); ++row)
        shown.append(model->index(row, 0, root).data().toString());
      shown.sort(Qt::CaseSensitive);
      return shown;
    };
    for (std::size_t i = 0; i < filters.size(); ++i) {
      SCOPED_TRACE(i);
      dialog->selectNameFilter(dialog->nameFilters()[static_cast<int>(i)]);
      // Restarted for each filter, so each gets its full five seconds. Events must be handled
      // meanwhile, or the model's background results would never arrive.
      QElapsedTimer waited;
      waited.start();
      while (names() != listed[i] && waited.elapsed() < 5000) QApplication::processEvents();
      // Compared once more after the wait, so a timeout shows both lists in the failure.
      EXPECT_EQ(names(), listed[i]);
    }
    dialog->reject();
  });
  EXPECT_EQ(window_.SelectFile("Fileselect", filters, dir.path().toStdString()), "");
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace kanalkit
