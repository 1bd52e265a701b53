// The main window on Qt Widgets: fixed-pitch text drawn into an image, the window's key
// buffer, the line input, message boxes, menus and the file dialog. The screen is drawn at
// most every DrawInterval while text keeps coming, and always before the program waits
// (ShowPending, which the clock and the serial device call): a flood of lines costs almost no
// drawing. It keeps no text beyond the rows of the visible area.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

class QAction;
class QEventLoop;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QWidget;

namespace kanalkit {

// The system's side (platform/posix, platform/windows): whether the file dialog is the system's
// own, with the places, history and look its owners know (Windows), or Qt's (Linux, where each
// desktop has another one).
bool UseSystemFileDialog();
// The system's side too: puts what the window has painted on the screen and lets the system see
// the program answer, without handling any event; for the system's waits (Windows), which call
// it while they last. Nothing on Linux, where a paint is on the display when it returns.
void PresentWindow();

class QtWindow final : public Window {
 public:
  static constexpr int KeyBufferSize = 48;
  // While text keeps coming, the screen follows at most this often.
  static constexpr std::chrono::milliseconds DrawInterval{50};

  QtWindow();  // needs a QApplication
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  ScreenSize Screen() override;
  void Open(int left, int top, int width, int height) override;
  void SetTitle(std::string_view title) override;
  void WriteText(std::string_view text) override;
  void EndLine() override;
  void ClearWindow() override;
  std::optional<int> TakeKey() override;
  void WaitForKey(int idleMs) override;
  void Repaint() override;
  std::string ReadLine(std::string_view prompt, int maxLength) override;
  void ShowMessage(std::string_view text, MessageIcon icon) override;
  void SetStatus(std::string_view text) override;
  void SetProgress(int permille) override;
  void BuildMenuBar(const std::vector<MenuSpec>& menus) override;
  void SetChecked(int slot) override;
  void RemoveMenuBar() override;
  void Close() override;
  void RunEventLoop(const MenuHandler& handler) override;
  std::string SelectFile(std::string_view title, const std::vector<FileFilter>& filters,
                         std::string_view initialDir) override;

  // Puts what was written and not yet drawn on the screen now, the status line too.
  void ShowPending();

  // The widgets behind the window, for drawing checks and synthetic input.
  QMainWindow* MainWidget() const;
  QWidget* TextArea() const;                       // holds the keyboard focus; key presses go here
  QLineEdit* LineInput() const { return input_; }  // only while ReadLine runs
  const QImage& TextImage() {
    ShowPending();
    return image_;
  }
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int TextColumn() const { return column_; }
  int TextLine() const { return line_; }

 private:
  class Frame;
  class TextView;
  class WaitFilter;

  void OnKey(QKeyEvent* event);
  void OnMenuTriggered(int slot);
  void ShowChecked(int group);
  void OnViewportResized();
  // Marks the area as changed; it reaches the screen now if the last drawing is old enough.
  void ShowNow(const QRect& area);
  bool DrawDue() const;
  // The two parts of ShowPending. A look for keys or a flood of lines draws the text when due,
  // the status line only once it has waited DrawInterval for a wait (which draws it where the
  // link's time does not run on drawing).
  void ShowText();
  void ShowStatus();
  bool StatusDue() const;
  // Draws the image anew from rows_, after scrolls that only moved the rows.
  void RenderRows();

  std::unique_ptr<Frame> frame_;
  TextView* text_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;  // beside the status text once a transfer fills it
  QLineEdit* input_ = nullptr;
  QFont font_;
  int charWidth_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
  QImage image_;
  int column_ = 0;
  int line_ = 0;
  // The visible text of each line, one character per grid cell, so that scrolling moves
  // strings instead of pixels while the screen is not being drawn.
  std::vector<std::u32string> rows_;
  bool rowsAhead_ = false;  // the rows moved since the image was drawn
  QRect pending_;           // changed and not yet on the screen
  // A status text and a progress value not yet set and painted (ShowPending does that).
  QString statusText_;
  bool statusAhead_ = false;
  int progressValue_ = 0;
  bool progressAhead_ = false;
  QElapsedTimer statusSince_;  // since the oldest of them was set
  QElapsedTimer drawn_;        // since the screen was last drawn
  std::deque<int> keys_;
  struct MenuItem {
    QPointer<QAction> action;
    int group = 0;
  };
  std::map<int, MenuItem> items_;  // by slot
  std::map<int, int> checked_;     // the marked slot of each group
  MenuHandler handler_;
  bool busy_ = false;     // the menu handler is running or about to run
  int localLoops_ = 0;    // inside TakeKey, a key wait, the line input or a dialog
  bool closing_ = false;  // Close() was called: the one close the window accepts
  QEventLoop* keyWait_ = nullptr;
};

}  // namespace kanalkit
