#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/accessible_host.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/accessible_tracker.h"
#include "platform/ui/backend.h"

class TForm;
class TTimer;
class TMessageBox;

// The application object: title, main form, message loop, timers and the default exception
// handler. There is one, `Application`. To a screen reader it is the top of the tree: its
// main window, and the message boxes open over it, the last one on top.
class TApplication : public TAccessible, public TAccessibleHost {
 public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  virtual ~TApplication() = default;
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Application; }
  std::string AccessibleName() const override { return "onirka"; }
  uint32_t AccessibleStates() const override { return 0; }
  TRect AccessibleExtents() const override { return {}; }
  std::vector<TAccessible*> AccessibleChildren() const override;
  TAccessible& AccessibleRoot() override { return *this; }

  void SetBackend(std::unique_ptr<TBackend> backend);
  TBackend& Backend() { return *backend_; }
  bool HasBackend() const { return backend_ != nullptr; }

  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  void SetIcon(std::unique_ptr<TBitmap> icon) { icon_ = std::move(icon); }
  const TBitmap* Icon() const { return icon_.get(); }
  // The main window's icon at the sizes a desktop shows, in the window system's own layout
  // (TWindowParams::iconSet); empty where there is none.
  void SetIconSet(std::string_view icons) { iconSet_ = icons; }
  std::string_view IconSet() const { return iconSet_; }

  // Creates a form; the first one becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    T* form = new T(nullptr);
    reference = form;
    AdoptForm(form);
  }
  void AdoptForm(TForm* form);
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and processes messages until Terminate, then hides and destroys it.
  void Run();
  // One turn of the loop: waits at most maxWaitMs for an event (less when a timer falls due),
  // handles it, delivers due timer ticks when nothing else is waiting, paints.
  void HandleMessage(int maxWaitMs);
  // Paints what is invalid in every form and puts it on the screen.
  void PaintForms();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Hides and destroys the forms, as the end of Run does.
  void Finalize();
  // Font faces deferred while the form was made are ready: every form measures its text. Run
  // does this right after the main form's first frame.
  void MakeFacesReady();

  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }

  // The default exception handler: a modal error box titled with the application title.
  void HandleException(std::exception_ptr error) override;
  void ShowException(const std::string& message);
  // The text shown for a message: "." added when the last character sorts after ".".
  static std::string MessageText(const std::string& message);
  bool ModalOpen() const { return !boxes_.empty(); }
  // The message boxes open now, the one on top last: a screen reader that comes while they
  // show is told of them then.
  const std::vector<TMessageBox*>& OpenBoxes() const { return boxes_; }
  // Milliseconds until the next timer falls due (0 when one is due, INT_MAX with none running).
  int MsToNextTimer();

  void AddLoopSource(TLoopSource* source) override;
  void RemoveLoopSource(TLoopSource* source) override;
  // Runs once, right after the main form's first frame is on the screen: for work that the
  // first frame does not need.
  void AfterFirstFrame(std::function<void()> task) { afterFirstFrame_ = std::move(task); }
  // Runs once, right before the first message box shows, which may come before any window.
  void BeforeFirstBox(std::function<void()> task) { beforeFirstBox_ = std::move(task); }

  // What assistive technology was last shown of the forms, compared after every turn.
  TAccessibleTracker& Accessibility() { return accessibility_; }

  void RegisterTimer(TTimer* timer);
  void UnregisterTimer(TTimer* timer);

 private:
  void Dispatch(const TInputEvent& event);
  void DeliverTimers();

  std::unique_ptr<TBackend> backend_;
  std::string title_;
  std::unique_ptr<TBitmap> icon_;
  std::string_view iconSet_;
  TForm* mainForm_ = nullptr;
  std::vector<TForm*> forms_;
  std::vector<TTimer*> timers_;
  bool terminated_ = false;
  bool minimized_ = false;
  bool keyConsumed_ = false;  // the last key pressed was kept by assistive technology
  std::vector<TMessageBox*> boxes_;
  TAccessibleTracker accessibility_;
  std::vector<TLoopSource*> sources_;
  std::function<void()> afterFirstFrame_;
  std::function<void()> beforeFirstBox_;
};

extern TApplication Application;
