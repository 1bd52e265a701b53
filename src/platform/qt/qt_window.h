// The main window on Qt Widgets: fixed-pitch text drawn into an image and put on the screen at
// once, the window's key buffer, the line input, message boxes, menus and the file dialog.
// It keeps no copy of the text beyond the image of the visible area.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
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
class QRect;
class QLabel;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace kanalkit {

class QtWindow final : public Window {
 public:
  static constexpr int KeyBufferSize = 48;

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
  void BuildMenuBar(const std::vector<MenuSpec>& menus) override;
  void SetChecked(int slot) override;
  void RemoveMenuBar() override;
  void Close() override;
  void RunEventLoop(const MenuHandler& handler) override;
  std::string SelectFile(std::string_view title, std::string_view filter,
                         std::string_view initialDir) override;

  // The widgets behind the window, for drawing checks and synthetic input.
  QMainWindow* MainWidget() const;
  QWidget* TextArea() const;                       // holds the keyboard focus; key presses go here
  QLineEdit* LineInput() const { return input_; }  // only while ReadLine runs
  const QImage& TextImage() const { return image_; }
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
  void ShowNow(const QRect& area);
  void ScrollUpOneLine();

  std::unique_ptr<Frame> frame_;
  TextView* text_ = nullptr;
  QLabel* status_ = nullptr;
  QLineEdit* input_ = nullptr;
  QFont font_;
  int charWidth_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
  QImage image_;
  int column_ = 0;
  int line_ = 0;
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
