/*
 * Shows the emulated PC's screen in a Qt window and feeds the window's mouse and keys back into
 * the PC. ScreenWidget turns the current video frame into an image and Qt events into host input;
 * Impl holds it along with the application object and the timers. Pump does the periodic work: it
 * moves the PC's clock forward, redraws and lets Qt deliver events, so the window reacts while
 * something keeps calling Pump or Wait. The presenter registers itself as the PC's host for its
 * lifetime.
 */
#include "pc/window_presenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <iterator>

#include "pc/font.h"
#include "pc/pc.h"
#include "pc/screen_image.h"

namespace pixtra::pc {

namespace {

class ScreenWidget : public QWidget {
 public:
  ScreenWidget(Pc& pc, int scale) : pc_(pc), scale_(scale) {
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);  // the mouse driver draws the emulated one
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle("PXT");
    Render();
  }

  // Converts the shown page; resizes the window when the mode changed.
  void Render() {
    const DisplayFrame f = pc_.video.Frame();
    const int w = f.kind == DisplayFrame::Kind::Text ? f.width * 8 : f.width;
    const int h = f.kind == DisplayFrame::Kind::Text ? f.height * 8 : f.height;
    factors_ = ScaleFor(f, scale_);
    // At scale 2 a Hercules screen of 720 × 348 gets factors 2 and 3, so the window is 1440 ×
    // 1044. The floor of 640 × 200 keeps a window up even for a frame that reports no size.
    const QSize size(std::max(w, 640) * factors_.x, std::max(h, 200) * factors_.y);
    if (image_.size() != size) {
      image_ = QImage(size, QImage::Format_RGB32);
      setFixedSize(size);
    }
    if (f.kind == DisplayFrame::Kind::Blank) {
      image_.fill(Qt::black);
    } else {
      // The row length is passed in pixels, hence bytes divided by 4.
      ConvertScaled(pc_.memory, f, factors_, reinterpret_cast<uint32_t*>(image_.bits()),
                    static_cast<int>(image_.bytesPerLine() / 4));
    }
    // Just schedules the painting; paintEvent runs when Pump next lets Qt process events.
    update();
  }

  bool closeRequested = false;
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }
  void mouseMoveEvent(QMouseEvent* e) override { Move(e); }
  void mousePressEvent(QMouseEvent* e) override {
    Move(e);
    pc_.mouse.HostButtons(Buttons(e->buttons()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Move(e);
    pc_.mouse.HostButtons(Buttons(e->buttons()));
  }
  void keyPressEvent(QKeyEvent* e) override {
    const int k = e->key();
    struct Named {
      int qtKey;
      KeyStroke stroke;
    };
    static constexpr Named kNamed[] = {
        {Qt::Key_Return, {13, scan::kEnter}},  {Qt::Key_Enter, {13, scan::kEnter}},
        {Qt::Key_Escape, {27, scan::kEscape}}, {Qt::Key_Backspace, {8, scan::kBackspace}},
        {Qt::Key_Up, {0, scan::kUp}},          {Qt::Key_Down, {0, scan::kDown}},
        {Qt::Key_Left, {0, scan::kLeft}},      {Qt::Key_Right, {0, scan::kRight}},
        {Qt::Key_Home, {0, scan::kHome}},      {Qt::Key_End, {0, scan::kEnd}},
        {Qt::Key_PageUp, {0, scan::kPageUp}},  {Qt::Key_PageDown, {0, scan::kPageDown}},
    };
    KeyStroke s;
    const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                    [k](const Named& n) { return n.qtKey == k; });
    // The table comes first because Return, Escape and Backspace may also carry text, which would
    // lose their scan codes. F3 gives kF1 + 2.
    if (named != std::end(kNamed))
      s = named->stroke;
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F10)
      s = {0, static_cast<uint8_t>(scan::kF1 + k - Qt::Key_F1)};
    else if (!e->text().isEmpty()) {
      const std::string cp = ToCodePage437(e->text().toStdString());
      if (cp.empty()) return;
      s = {static_cast<uint8_t>(cp[0]), 0};
    } else {
      return;
    }
    pc_.keyboard.HostKey(s);
  }
  void closeEvent(QCloseEvent* e) override {
    closeRequested = true;
    e->ignore();  // the PC is switched off from the program's side
  }

 private:
  void Move(QMouseEvent* e) {
    const QPointF p = e->position();
    pc_.mouse.HostMove(static_cast<int>(p.x()) / factors_.x, static_cast<int>(p.y()) / factors_.y);
  }
  static uint16_t Buttons(Qt::MouseButtons b) {
    return static_cast<uint16_t>(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0));
  }

  Pc& pc_;
  int scale_;
  ScaleFactors factors_;
  QImage image_;
};

// QApplication keeps references to these for its whole life, so they cannot be locals.
int gArgc = 1;
char gName[] = "pxt";
char* gArgv[] = {gName, nullptr};

}  // namespace

struct WindowPresenter::Impl {
  Pc& pc;
  std::unique_ptr<QApplication> app;
  // Declared after app so that it is destroyed before it: a widget must not outlive the
  // application.
  std::unique_ptr<ScreenWidget> widget;
  QElapsedTimer sinceFrame;
  QElapsedTimer sinceEvents;
  QElapsedTimer clock;
  int64_t clockBase = 0;

  Impl(Pc& p, int scale) : pc(p) {
    if (QApplication::instance() == nullptr) app = std::make_unique<QApplication>(gArgc, gArgv);
    widget = std::make_unique<ScreenWidget>(pc, scale);
    widget->show();
    sinceFrame.start();
    sinceEvents.start();
    clock.start();
    clockBase = pc.NowMs();
  }

  void Pump() {
    if (Pc::PowerOffRequested()) pc.PowerOff(0);
    // The PC's clock follows the wall clock while a window shows it.
    const int64_t now = clockBase + clock.elapsed();
    // The clock is never set back: with 540 ms due and the PC at 530 it gains 10, at 600 it stays
    // until the wall clock has caught up.
    if (now > pc.NowMs()) pc.AdvanceClock(static_cast<int>(now - pc.NowMs()));
    if (sinceFrame.elapsed() >= 16) {
      sinceFrame.restart();
      widget->Render();
    }
    if (sinceEvents.nsecsElapsed() < 1000000) {
      // Programs poll in tight loops; let the host breathe between polls.
      QThread::usleep(200);
      return;
    }
    sinceEvents.restart();
    QApplication::processEvents();
    // closeEvent runs inside processEvents, so the flag is looked at afterwards.
    if (widget->closeRequested) pc.PowerOff(0);
  }
};

WindowPresenter::WindowPresenter(Pc& pc, int scale)
    : impl_(std::make_unique<Impl>(pc, std::max(1, scale))) {
  pc.SetHost(this);
}

WindowPresenter::~WindowPresenter() {
  // Another host may have been set since; that one must stay.
  if (impl_->pc.CurrentHost() == this) impl_->pc.SetHost(nullptr);
}

void WindowPresenter::Pump() { impl_->Pump(); }

void WindowPresenter::Wait(int ms) {
  QElapsedTimer t;
  t.start();
  // Pumping while waiting keeps the window alive during a tone; zero or a negative time returns at
  // once without pumping.
  while (t.elapsed() < ms) {
    impl_->Pump();
    QThread::msleep(1);
  }
}

void WindowPresenter::Tone(int, int) { QApplication::beep(); }

std::vector<uint32_t> WindowPresenter::FramePixels(int& width, int& height) const {
  const QImage& image = impl_->widget->Image();
  width = image.width();
  height = image.height();
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // Row by row, since scan lines may be padded.
    std::copy(row, row + width, out.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  return out;
}

QWidget* WindowPresenter::Widget() const { return impl_->widget.get(); }

}  // namespace pixtra::pc
