#include "window/background_work.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "window/wait_cursor.h"

namespace voxloom {

namespace {

// How long work may run before the progress dialog comes up, and how often the window's thread
// looks at how far it got.
constexpr int kProgressDelayMilliseconds = 500;
constexpr int kPollMilliseconds = 10;

// Shared by the window's thread and the working one, which may be the last to hold it.
struct Job {
  VoxelVolume volume;
  std::atomic<std::uint64_t> bytesDone{0};
  std::atomic<bool> finished{false};
};

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Refuses input to the window and to every action but quit, while the work runs and before the
// modal dialog takes over; close events are no input and pass.
class InputRefusal : public QObject {
 public:
  InputRefusal(QWidget* window, QAction* quit) : window_(window), quit_(quit) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == window_;
    if (auto* action = qobject_cast<QAction*>(watched)) return action != quit_;
    return false;
  }

 private:
  QWidget* window_;
  QAction* quit_;
};

// Only the window's thread runs commands.
int runningCount = 0;

// Counts a RunInBackground for as long as it runs.
class Running {
 public:
  Running() { ++runningCount; }
  ~Running() { --runningCount; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

}  // namespace

bool BackgroundWorkRunning() { return runningCount > 0; }

bool RunInBackground(QWidget* window, QAction* quit, VoxelVolume& volume, VolumeWork work,
                     const ProgressShown& shown) {
  auto job = std::make_shared<Job>();
  job->volume = std::move(volume);
  auto run = [job, work = std::move(work)] {
    work(job->volume, [&job = *job](std::uint64_t bytes) {
      job.bytesDone.store(bytes, std::memory_order_relaxed);
    });
    job->finished.store(true, std::memory_order_release);
  };
  // Detached, because a thread blocked in a read cannot be stopped; it holds the job for as long
  // as it runs, so the job outlives the window if it must.
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the work still gets done, on this thread.
    run();
  }

  const Running running;
  const WaitCursor wait;
  const InputRefusal refusal(window, quit);
  std::unique_ptr<ProgressDialog> dialog;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const bool finished = job->finished.load(std::memory_order_acquire);
    if (!dialog && !finished && clock.elapsed() >= kProgressDelayMilliseconds) {
      dialog = std::make_unique<ProgressDialog>(window, shown);
      // The window's shortcuts do not reach it under a modal dialog; Quit must still work.
      dialog->addAction(quit);
      QObject::connect(dialog.get(), &ProgressDialog::closeRequested, quit, &QAction::trigger);
      dialog->show();
    }
    if (dialog) dialog->ShowBytesDone(job->bytesDone.load(std::memory_order_relaxed));
    if (finished) {
      // At once, even should this loop not be the innermost one.
      if (dialog) dialog->hide();
      loop.quit();
    }
  });
  poll.start(kPollMilliseconds);
  // Ends when the work has, or when the program is told to end: that ends every event loop.
  loop.exec();
  dialog.reset();

  if (!job->finished.load(std::memory_order_acquire)) return false;
  volume = std::move(job->volume);
  return true;
}

}  // namespace voxloom
