#include "platform/qt/qt_window.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

#include "platform/qt/program_icon.h"
#include "platform/qt/qt_paths.h"
#include "text/utf8.h"

namespace kanalkit {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One grid cell each; a byte that starts no UTF-8 character shows as the replacement mark.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const long code = NextUtf8CodePoint(text, i);
  return code < 0 ? U'\uFFFD' : static_cast<char32_t>(code);
}

QString CellText(char32_t c) { return QString::fromUcs4(&c, 1); }

// The key code a key press puts into the buffer, or nothing for presses that are not keys:
// modifiers alone, and Alt combinations, which belong to the menu.
std::optional<int> KeyCode(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return std::nullopt;
    default:
      break;
  }
  const QString text = event.text();
  const Qt::KeyboardModifiers mods = event.modifiers();
  // AltGr arrives as Ctrl+Alt on Windows and still gives its character.
  if ((mods & Qt::AltModifier) && !((mods & Qt::ControlModifier) && !text.isEmpty())) {
    return std::nullopt;
  }
  if (!text.isEmpty()) return static_cast<int>(text.toUcs4().front());
  // Some platforms give these keys no text.
  switch (event.key()) {
    case Qt::Key_Escape:
      return KeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    default:
      return KeyOther;
  }
}

bool IsMouseEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::CursorChange:
      return true;
    default:
      return false;
  }
}

bool IsClick(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu;
}

// The line input; cursorRect tells where the edit starts its text.
class InputLine : public QLineEdit {
 public:
  using QLineEdit::cursorRect;
  using QLineEdit::QLineEdit;
};

// Counts the local event loops in which menu choices are dropped.
class LocalLoop {
 public:
  explicit LocalLoop(int& depth) : depth_(depth) { ++depth_; }
  ~LocalLoop() { --depth_; }
  LocalLoop(const LocalLoop&) = delete;
  LocalLoop& operator=(const LocalLoop&) = delete;

 private:
  int& depth_;
};

// Ctrl+C in a message box copies its title and text, so a user can pass a message on as it
// stands (and a test can read it).
class CopyMessageText : public QObject {
 public:
  explicit CopyMessageText(QMessageBox& box) : box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      QApplication::clipboard()->setText(box_.windowTitle() + QStringLiteral("\n") + box_.text() +
                                         QStringLiteral("\n"));
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMessageBox& box_;
};

}  // namespace

class QtWindow::Frame : public QMainWindow {
 public:
  explicit Frame(QtWindow& owner) : owner_(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close button, the system menu and Alt+F4 do not end the program; only Close() does.
    if (owner_.closing_) {
      event->accept();
    } else {
      event->ignore();
    }
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowDeactivate && owner_.keyWait_ != nullptr) {
      owner_.keyWait_->quit();
    }
    return QMainWindow::event(event);
  }

 private:
  QtWindow& owner_;
};

class QtWindow::TextView : public QAbstractScrollArea {
 public:
  TextView(QtWindow& owner, QWidget* parent) : QAbstractScrollArea(parent), owner_(owner) {
    // Both scroll bars are part of the window's look; there is nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
  }

 protected:
  bool event(QEvent* event) override {
    // Tab and Backtab are keys of the buffer, not focus moves.
    if (event->type() == QEvent::KeyPress) {
      keyPressEvent(static_cast<QKeyEvent*>(event));
      return true;
    }
    return QAbstractScrollArea::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override { owner_.OnKey(event); }
  void paintEvent(QPaintEvent* event) override {
    if (owner_.rowsAhead_) owner_.RenderRows();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(event->rect().topLeft(), owner_.image_, event->rect());
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    owner_.OnViewportResized();
  }
  void scrollContentsBy(int, int) override {}

 private:
  QtWindow& owner_;
};

// Installed on the application during a key wait: notes the last event that counts and
// drops clicks into the main window.
class QtWindow::WaitFilter : public QObject {
 public:
  WaitFilter(QtWindow& owner, QTimer& idle) : owner_(owner), idle_(idle) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (IsMouseEvent(type)) {
      if (IsClick(type) && watched->isWidgetType() &&
          static_cast<QWidget*>(watched)->window() == owner_.frame_.get()) {
        return true;
      }
      return false;
    }
    if (event->spontaneous()) idle_.start();
    return false;
  }

 private:
  QtWindow& owner_;
  QTimer& idle_;
};

QtWindow::QtWindow() : frame_(std::make_unique<Frame>(*this)) {
  frame_->setWindowIcon(ProgramIcon());
  text_ = new TextView(*this, frame_.get());
  frame_->setCentralWidget(text_);
  frame_->setFocusProxy(text_);
  status_ = new QLabel(frame_->statusBar());
  frame_->statusBar()->addWidget(status_, 1);
  progress_ = new QProgressBar(frame_->statusBar());
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  frame_->statusBar()->addPermanentWidget(progress_);
  frame_->statusBar()->setSizeGripEnabled(false);
  frame_->statusBar()->hide();

  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontMetrics metrics(font_);
  charWidth_ = std::max(1, metrics.averageCharWidth());
  // A negative leading would let lines overlap; such fonts get no extra space.
  lineHeight_ = std::max(1, metrics.height() + std::max(0, metrics.leading()));
  ascent_ = metrics.ascent();
  progress_->setFixedWidth(24 * charWidth_);
  OnViewportResized();
}

QtWindow::~QtWindow() {
  closing_ = true;
  frame_.reset();
}

QMainWindow* QtWindow::MainWidget() const { return frame_.get(); }
QWidget* QtWindow::TextArea() const { return text_; }

ScreenSize QtWindow::Screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0};
  return {screen->size().width(), screen->size().height()};
}

void QtWindow::Open(int left, int top, int width, int height) {
  frame_->setGeometry(left, top, width, height);
  frame_->show();
  frame_->raise();
  frame_->activateWindow();
  // Text written next must be seen, so wait (a bounded time) until the window is on the
  // screen; user input stays queued meanwhile.
  QElapsedTimer waited;
  waited.start();
  while (!(frame_->windowHandle() != nullptr && frame_->windowHandle()->isExposed()) &&
         waited.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  // The numbers are the outer frame; take off what the window manager adds around it.
  const QRect outer = frame_->frameGeometry();
  const QRect inner = frame_->geometry();
  const int extraWidth = outer.width() - inner.width();
  const int extraHeight = outer.height() - inner.height();
  if (extraWidth > 0 || extraHeight > 0) {
    frame_->resize(width - extraWidth, height - extraHeight);
  }
  frame_->move(left, top);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  text_->setFocus();
  frame_->repaint();
}

void QtWindow::SetTitle(std::string_view title) { frame_->setWindowTitle(ToQString(title)); }

void QtWindow::OnViewportResized() {
  const QSize size = text_->viewport()->size().expandedTo(QSize(1, 1));
  if (image_.size() == size) return;
  QImage resized(size, QImage::Format_RGB32);
  resized.fill(Qt::white);
  if (!image_.isNull()) {
    QPainter painter(&resized);
    painter.drawImage(0, 0, image_);
  }
  image_ = std::move(resized);
}

void QtWindow::ShowNow(const QRect& area) {
  pending_ = pending_.united(area);
  if (DrawDue()) ShowText();
  if (StatusDue()) ShowStatus();
}

bool QtWindow::DrawDue() const {
  return !drawn_.isValid() || drawn_.elapsed() >= DrawInterval.count();
}

bool QtWindow::StatusDue() const {
  return (statusAhead_ || progressAhead_) && statusSince_.elapsed() >= DrawInterval.count();
}

void QtWindow::ShowPending() {
  ShowText();
  ShowStatus();
}

void QtWindow::ShowStatus() {
  if (!statusAhead_ && !progressAhead_) return;
  if (statusAhead_) status_->setText(statusText_);
  if (progressAhead_) progress_->setValue(progressValue_);
  statusAhead_ = progressAhead_ = false;
  // A longer or shorter text lays the line out anew: done now too, not at the next look for
  // keys between two commands.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStatusBar* bar = frame_->statusBar();
  if (bar->isVisible()) bar->repaint();
}

void QtWindow::ShowText() {
  if (rowsAhead_) {
    RenderRows();
    pending_ = image_.rect();
  }
  // Synchronous: the program may sleep right after this without handling any event, and the
  // text must be visible during that sleep. The backing store flush sends it to the display.
  if (!pending_.isEmpty() && text_->viewport()->isVisible()) text_->viewport()->repaint(pending_);
  pending_ = QRect();
  drawn_.start();
}

void QtWindow::RenderRows() {
  rowsAhead_ = false;
  image_.fill(Qt::white);
  QPainter painter(&image_);
  painter.setFont(font_);
  painter.setPen(Qt::black);
  for (std::size_t line = 0; line < rows_.size(); ++line) {
    const std::u32string& shown = rows_[line];
    const int y = static_cast<int>(line) * lineHeight_ + ascent_;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != U' ')
        painter.drawText(static_cast<int>(i) * charWidth_, y, CellText(shown[i]));
    }
  }
}

void QtWindow::WriteText(std::string_view text) {
  if (text.empty()) return;
  // Only what can fall inside the window is drawn: a table or settings line may be megabytes
  // long, and the text beyond the right edge is never seen. One character is one cell.
  constexpr int ColumnCap = 1 << 20;
  const long long visibleColumns =
      std::max(0LL, (static_cast<long long>(image_.width()) / charWidth_ + 1) - column_);
  std::u32string shown;
  std::size_t i = 0;
  while (i < text.size() && static_cast<long long>(shown.size()) < visibleColumns)
    shown += NextCharacter(text, i);
  // The rest only moves the text position on.
  long long advance = static_cast<long long>(shown.size());
  while (i < text.size() && advance < ColumnCap) {
    NextCharacter(text, i);
    ++advance;
  }
  if (shown.empty()) {
    column_ = static_cast<int>(std::min<long long>(column_ + advance, ColumnCap));
    return;
  }
  if (rows_.size() <= static_cast<std::size_t>(line_))
    rows_.resize(static_cast<std::size_t>(line_) + 1);
  std::u32string& row = rows_[static_cast<std::size_t>(line_)];
  const std::size_t at = static_cast<std::size_t>(column_);
  if (row.size() < at + shown.size()) row.resize(at + shown.size(), U' ');
  row.replace(at, shown.size(), shown);
  const int x = column_ * charWidth_;
  const int y = line_ * lineHeight_;
  const QRect cell(x, y, static_cast<int>(shown.size()) * charWidth_, lineHeight_);
  if (!rowsAhead_) {
    QPainter painter(&image_);
    painter.setFont(font_);
    painter.fillRect(cell, Qt::white);
    painter.setPen(Qt::black);
    // One character per grid cell: the font's own advance may differ from its average
    // width, and the text position (and the line input) follow the grid.
    for (std::size_t k = 0; k < shown.size(); ++k) {
      painter.drawText(x + static_cast<int>(k) * charWidth_, y + ascent_, CellText(shown[k]));
    }
  }
  column_ = static_cast<int>(std::min<long long>(column_ + advance, ColumnCap));
  // A glyph may reach a little past its cell.
  ShowNow(cell.adjusted(0, 0, charWidth_, 0));
}

void QtWindow::EndLine() {
  column_ = 0;
  ++line_;
  bool scrolled = false;
  while (line_ > 0 && (line_ + 1) * lineHeight_ > image_.height()) {
    // Only the rows move; the image is drawn from them when the screen is drawn next.
    if (!rows_.empty()) rows_.erase(rows_.begin());
    rowsAhead_ = true;
    --line_;
    scrolled = true;
  }
  if (scrolled) ShowNow(image_.rect());
}

void QtWindow::ClearWindow() {
  rows_.clear();
  rowsAhead_ = false;
  image_.fill(Qt::white);
  column_ = 0;
  line_ = 0;
  ShowNow(image_.rect());
}

void QtWindow::OnKey(QKeyEvent* event) {
  const std::optional<int> key = input_ == nullptr ? KeyCode(*event) : std::nullopt;
  if (!key) {
    event->ignore();
    return;
  }
  event->accept();
  if (keys_.size() >= KeyBufferSize) keys_.pop_front();
  keys_.push_back(*key);
  if (keyWait_ != nullptr) keyWait_->quit();
}

std::optional<int> QtWindow::TakeKey() {
  if (DrawDue()) ShowText();
  if (StatusDue()) ShowStatus();
  {
    LocalLoop local(localLoops_);
    QCoreApplication::processEvents();
  }
  if (keys_.empty()) return std::nullopt;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void QtWindow::WaitForKey(int idleMs) {
  ShowPending();
  if (!keys_.empty()) return;
  // Keys reach only the window with the keyboard focus: without it, the wait would last until
  // the idle time is up.
  if (!frame_->isActiveWindow()) return;
  LocalLoop local(localLoops_);
  QEventLoop loop;
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(std::max(0, idleMs));
  QObject::connect(&idle, &QTimer::timeout, &loop, &QEventLoop::quit);
  WaitFilter filter(*this, idle);
  qApp->installEventFilter(&filter);
  keyWait_ = &loop;
  idle.start();
  loop.exec();
  keyWait_ = nullptr;
  qApp->removeEventFilter(&filter);
}

void QtWindow::Repaint() {
  ShowPending();
  // The chosen menu has hidden itself, but what it covered is drawn again only from the event
  // loop, and the program's next wait handles no events. User input stays queued.
  LocalLoop local(localLoops_);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (!frame_->isVisible()) return;
  // Repainting the frame leaves out the text area; both go to the screen now.
  frame_->repaint();
  text_->viewport()->repaint();
}

std::string QtWindow::ReadLine(std::string_view prompt, int maxLength) {
  WriteText(prompt);
  ShowPending();
  InputLine edit(text_->viewport());
  // Spaced to the grid, so that the typed text stands where it is drawn afterwards.
  QFont spaced = font_;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing,
                          charWidth_ - QFontMetricsF(font_).horizontalAdvance(QLatin1Char('0')));
  edit.setFont(spaced);
  edit.setFrame(false);
  edit.setMaxLength(std::max(1, maxLength));
  QPalette palette = edit.palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  edit.setPalette(palette);
  const int x = column_ * charWidth_;
  const int y = line_ * lineHeight_;
  edit.setGeometry(x, y, std::max(charWidth_, image_.width() - x), lineHeight_);
  // The edit draws its text a few pixels inside; shift it so that the typed text starts
  // exactly at the text position, where it is drawn again afterwards.
  const int inset = edit.cursorRect().center().x();
  if (inset > 0 && inset <= x) edit.move(x - inset, y);

  QEventLoop loop;
  QObject::connect(&edit, &QLineEdit::returnPressed, &loop, &QEventLoop::quit);
  input_ = &edit;
  edit.show();
  edit.setFocus();
  {
    LocalLoop local(localLoops_);
    loop.exec();
  }
  input_ = nullptr;
  const QString typed = edit.text();
  const QRect area = edit.geometry();
  edit.hide();
  text_->setFocus();
  ShowNow(area);
  const std::string text = typed.toStdString();
  WriteText(text);
  EndLine();
  return text;
}

void QtWindow::ShowMessage(std::string_view text, MessageIcon icon) {
  ShowPending();
  const QMessageBox::Icon shown = icon == MessageIcon::Stop          ? QMessageBox::Critical
                                  : icon == MessageIcon::Information ? QMessageBox::Information
                                                                     : QMessageBox::Warning;
  QMessageBox box(shown, QStringLiteral("KANALKIT"), ToQString(text), QMessageBox::Ok,
                  frame_.get());
  box.setDefaultButton(QMessageBox::Ok);
  CopyMessageText copy(box);
  box.installEventFilter(&copy);
  for (QAbstractButton* button : box.buttons()) button->installEventFilter(&copy);
  LocalLoop local(localLoops_);
  box.exec();
}

void QtWindow::SetStatus(std::string_view text) {
  QStatusBar* bar = frame_->statusBar();
  const bool visible = !text.empty();
  if (visible && bar->isVisible()) {
    // Set and painted before the next wait (ShowPending), where it costs the link nothing: a
    // wait's end is fixed before drawing. Set now, the label would be painted by the next
    // look for keys, between two commands.
    if (!statusAhead_ && !progressAhead_) statusSince_.start();
    statusText_ = ToQString(text);
    statusAhead_ = true;
    return;
  }
  statusAhead_ = false;
  status_->setText(ToQString(text));
  if (progressAhead_) progress_->setValue(progressValue_);
  progressAhead_ = false;
  // Progress is shown while the program handles no events: the whole window is laid out and
  // painted at once when the line appears or goes.
  if (bar->isVisible() != visible) {
    bar->setVisible(visible);
    if (frame_->layout() != nullptr) frame_->layout()->activate();
    if (frame_->isVisible()) frame_->repaint();
  }
}

void QtWindow::SetProgress(int permille) {
  // Set and painted before the next wait, as the status text is.
  if (!statusAhead_ && !progressAhead_) statusSince_.start();
  progressValue_ = std::clamp(permille, 0, 1000);
  progressAhead_ = true;
}

void QtWindow::BuildMenuBar(const std::vector<MenuSpec>& menus) {
  QMenuBar* bar = frame_->menuBar();
  bar->clear();
  items_.clear();
  checked_.clear();
  for (const MenuSpec& menuData : menus) {
    QMenu* menu = bar->addMenu(ToQString(menuData.title));
    std::map<int, QActionGroup*> groups;
    for (const MenuItemSpec& item : menuData.items) {
      QAction* action = menu->addAction(ToQString(item.text));
      if (item.group != 0) {
        QActionGroup*& group = groups[item.group];
        if (group == nullptr) {
          group = new QActionGroup(menu);
          group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        action->setCheckable(true);
        action->setActionGroup(group);
      }
      items_[item.slot] = {action, item.group};
      const int slot = item.slot;
      const int group = item.group;
      QObject::connect(action, &QAction::triggered, frame_.get(), [this, slot, group] {
        // Qt marks a triggered item itself; the mark follows the program's choice instead,
        // which may drop this one.
        if (group != 0) ShowChecked(group);
        OnMenuTriggered(slot);
      });
    }
  }
  bar->show();
}

void QtWindow::SetChecked(int slot) {
  const auto item = items_.find(slot);
  if (item == items_.end() || item->second.group == 0) return;
  checked_[item->second.group] = slot;
  ShowChecked(item->second.group);
}

void QtWindow::ShowChecked(int group) {
  const auto marked = checked_.find(group);
  for (const auto& [slot, item] : items_) {
    if (item.group != group || item.action.isNull()) continue;
    item.action->setChecked(marked != checked_.end() && marked->second == slot);
  }
}

void QtWindow::OnMenuTriggered(int slot) {
  // Decided when the choice is made: while the program is busy, or inside a wait of its own,
  // the choice is dropped, never kept for later.
  if (handler_ == nullptr || busy_ || localLoops_ > 0) return;
  busy_ = true;
  // The handler runs from the event loop, after the menu has closed.
  QTimer::singleShot(0, frame_.get(), [this, slot] {
    if (localLoops_ == 0 && handler_ != nullptr) handler_(slot);
    busy_ = false;
  });
}

void QtWindow::RemoveMenuBar() {
  items_.clear();
  checked_.clear();
  if (frame_->menuWidget() == nullptr) return;
  frame_->menuBar()->clear();
  frame_->menuBar()->hide();
}

void QtWindow::Close() {
  ShowPending();
  closing_ = true;
  frame_->close();
}

void QtWindow::RunEventLoop(const MenuHandler& handler) {
  ShowPending();
  handler_ = handler;
  QApplication::exec();
  handler_ = nullptr;
}

std::string QtWindow::SelectFile(std::string_view title, const std::vector<FileFilter>& filters,
                                 std::string_view initialDir) {
  ShowPending();
  // Qt's dialog keeps its history, folder and column widths in ~/.config/QtProject.conf. This
  // program keeps nothing outside its working folder and the dialog always starts there, so
  // that state goes to a folder that cannot exist and is neither read nor written. (The
  // system's dialog on Windows keeps the system's history, as it does for every program.)
  static const bool dialogStateOff = [] {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    return true;
  }();
  (void)dialogStateOff;
  QFileDialog dialog(frame_.get(), ToQString(title), PathToQt(initialDir));
  const bool systemDialog = UseSystemFileDialog();
  dialog.setOption(QFileDialog::DontUseNativeDialog, !systemDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList names;
  for (const FileFilter& filter : filters) {
    names.append(ToQString(filter.description) + QStringLiteral(" (") + ToQString(filter.patterns) +
                 QStringLiteral(")"));
  }
  dialog.setNameFilters(names);
  if (!systemDialog) {
    // Qt's own size and column widths cut names, types and the German titles short: room for
    // size, type and date as wide as they are, within the screen, and the rest for the name.
    const QRect screen = frame_->screen()->availableGeometry();
    dialog.resize(std::min(860, screen.width() * 9 / 10), std::min(540, screen.height() * 9 / 10));
    if (auto* view = dialog.findChild<QTreeView*>()) {
      QHeaderView* header = view->header();
      header->setSectionResizeMode(QHeaderView::ResizeToContents);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
  }
  int result = 0;
  {
    LocalLoop local(localLoops_);
    result = dialog.exec();
  }
  const QStringList chosen = dialog.selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) return {};
  return PathFromQt(QFileInfo(chosen.first()).absoluteFilePath());
}

}  // namespace kanalkit
