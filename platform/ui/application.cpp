#include "platform/ui/application.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>

#include "platform/accessibility/accessible_listener.h"
#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timer.h"

TApplication Application;

namespace {
bool IsInput(TInputEvent::Kind kind) {
  switch (kind) {
    case TInputEvent::MouseDown:
    case TInputEvent::MouseUp:
    case TInputEvent::MouseMove:
    case TInputEvent::Wheel:
    case TInputEvent::KeyDown:
    case TInputEvent::KeyUp:
    case TInputEvent::Text:
    case TInputEvent::Drop:
    case TInputEvent::CloseRequest:
      return true;
    default:
      return false;
  }
}
}  // namespace

void TApplication::SetBackend(std::unique_ptr<TBackend> backend) {
  // Timers belong to the clock of the backend they were started on.
  timers_.clear();
  backend_ = std::move(backend);
}

void TApplication::Initialize() {
  // A file size limit must end a write short ("Stream write error"), not the process.
  std::signal(SIGXFSZ, SIG_IGN);
  terminated_ = false;
  minimized_ = false;
}

void TApplication::AdoptForm(TForm* form) {
  forms_.push_back(form);
  if (mainForm_ == nullptr) mainForm_ = form;
  StartupMilestone("form built");
  form->DoCreate();
  StartupMilestone("form created");
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  try {
    mainForm_->Show();
  } catch (...) {
    // Without its window the program has nothing to run: say why and end.
    HandleException(std::current_exception());
    Finalize();
    return;
  }
  MakeFacesReady();
  while (!terminated_) HandleMessage(INT_MAX);
  Finalize();
}

// Once the first frame is up, before any timer or input can show a control that measures its
// text.
void TApplication::MakeFacesReady() {
  if (!TFontFace::Deferred()) return;
  TFontFace::SetDeferred(false);
  for (TForm* form : forms_) {
    try {
      form->FacesReady();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
  StartupMilestone("text measured");
}

void TApplication::Finalize() {
  for (TForm* form : forms_) form->Hide();
  std::vector<TForm*> forms = std::move(forms_);
  forms_.clear();
  mainForm_ = nullptr;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) delete *it;
}

int TApplication::MsToNextTimer() {
  if (timers_.empty()) return INT_MAX;
  const uint64_t now = backend_->NowMs();
  uint64_t next = UINT64_MAX;
  for (TTimer* t : timers_) next = std::min(next, t->DueAt());
  if (next <= now) return 0;
  return static_cast<int>(std::min<uint64_t>(next - now, INT_MAX));
}

void TApplication::HandleMessage(int maxWaitMs) {
  int wait = std::max(0, std::min(maxWaitMs, MsToNextTimer()));
  // Each source's share of the descriptors, for its Check. A turn inside a source's work (a box's
  // own loop) has sets of its own.
  std::vector<TWaitDescriptor> descriptors;
  std::vector<std::pair<TLoopSource*, size_t>> prepared;
  if (!sources_.empty()) {
    const std::vector<TLoopSource*> sources = sources_;
    for (TLoopSource* source : sources) {
      if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->Pass();
    }
    for (TLoopSource* source : sources_) {
      const size_t first = descriptors.size();
      const int limit = source->Prepare(descriptors);
      if (limit >= 0) wait = std::min(wait, limit);
      prepared.emplace_back(source, first);
    }
  }
  TInputEvent event;
  const bool got = backend_->WaitEvent(event, wait, descriptors);
  for (size_t i = 0; i < prepared.size(); ++i) {
    auto [source, first] = prepared[i];
    const size_t end = i + 1 < prepared.size() ? prepared[i + 1].second : descriptors.size();
    // A source that an earlier one's work removed is gone, and its descriptors with it.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) continue;
    source->Check(std::span<const TWaitDescriptor>(descriptors).subspan(first, end - first));
  }
  if (got) {
    Dispatch(event);
  } else {
    DeliverTimers();
  }
  accessibility_.Report(forms_);
  PaintForms();
  if (afterFirstFrame_ && mainForm_ != nullptr && mainForm_->WindowShown()) {
    std::function<void()> task = std::move(afterFirstFrame_);
    afterFirstFrame_ = nullptr;
    task();
  }
}

void TApplication::AddLoopSource(TLoopSource* source) {
  sources_.push_back(source);
}

void TApplication::RemoveLoopSource(TLoopSource* source) {
  std::erase(sources_, source);
}

void TApplication::DeliverTimers() {
  const uint64_t now = backend_->NowMs();
  const std::vector<TTimer*> due = timers_;
  for (TTimer* timer : due) {
    // A handler may have stopped or destroyed a later timer of this round.
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
    if (timer->DueAt() > now) continue;
    try {
      timer->Tick(now);
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
}

void TApplication::PaintForms() {
  for (TForm* form : forms_) form->Update();
}

void TApplication::Dispatch(const TInputEvent& event) {
  if (event.kind == TInputEvent::Quit) {
    terminated_ = true;
    return;
  }
  if (event.kind == TInputEvent::Minimized && mainForm_ != nullptr &&
      mainForm_->Window() != nullptr && event.window == mainForm_->Window()->Id()) {
    minimized_ = true;
  }
  if (event.kind == TInputEvent::Restored && mainForm_ != nullptr &&
      mainForm_->Window() != nullptr && event.window == mainForm_->Window()->Id()) {
    minimized_ = false;
  }
  // Assistive technology hears every key before the windows do, and may keep it (a screen
  // reader's own commands); the text a kept key would type is kept with it.
  if (event.kind == TInputEvent::KeyDown || event.kind == TInputEvent::KeyUp) {
    if (event.kind == TInputEvent::KeyDown) keyConsumed_ = false;
    if (AccessibleListening()) {
      TAccessibleKey key;
      key.press = event.kind == TInputEvent::KeyDown;
      if (event.shift & ssShift) key.modifiers |= amShift;
      if (event.shift & ssCtrl) key.modifiers |= amControl;
      if (event.shift & ssAlt) key.modifiers |= amAlt;
      key.text = event.text;
      key.keysym = event.keysym;
      key.name = backend_->KeysymName(key.keysym);
      key.keycode = event.keycode;
      key.timeMs = backend_->NowMs();
      if (NotifyAccessibleKey(key)) {
        if (key.press) keyConsumed_ = true;
        return;
      }
    }
  } else if (event.kind == TInputEvent::Text && keyConsumed_) {
    return;
  }
  // The window shown, hidden, minimised, restored, moved or exposed: every control's states may
  // say something else.
  if (!IsInput(event.kind) && event.kind != TInputEvent::Wake) accessibility_.TouchedAll();
  auto& boxes = boxes_;
  if (!boxes.empty()) {
    TMessageBox* top = boxes.back();
    if (event.window == top->WindowId()) {
      top->HandleEvent(event);
      return;
    }
    // While the box is open the other windows are disabled: they still repaint, but take no
    // input.
    if (IsInput(event.kind)) return;
  }
  for (TForm* form : forms_) {
    if (form->Window() != nullptr && form->Window()->Id() == event.window) {
      try {
        form->HandleEvent(event);
      } catch (...) {
        HandleException(std::current_exception());
      }
      return;
    }
  }
}

void TApplication::Minimize() {
  if (minimized_ || mainForm_ == nullptr || mainForm_->Window() == nullptr) return;
  mainForm_->Window()->Minimize();
  minimized_ = true;
}

void TApplication::Restore() {
  if (!minimized_ || mainForm_ == nullptr || mainForm_->Window() == nullptr) return;
  mainForm_->Window()->Restore();
  minimized_ = false;
}

std::string TApplication::MessageText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void TApplication::HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
}

void TApplication::ShowException(const std::string& message) {
  const std::string text = MessageText(message);
  std::unique_ptr<TMessageBox> shown;
  try {
    shown = std::make_unique<TMessageBox>(*backend_, title_, text, icon_.get());
  } catch (...) {
    // Showing a failure must never become a failure of its own: the message still reaches
    // whoever started the program.
    std::fprintf(stderr, "%s\n", Cp1250ToUtf8(text).c_str());
    return;
  }
  TMessageBox& box = *shown;
  if (beforeFirstBox_) {
    std::function<void()> task = std::move(beforeFirstBox_);
    beforeFirstBox_ = nullptr;
    task();
  }
  auto& boxes = boxes_;
  // The new box covers the one that had the keyboard, which has it back once this one closes.
  if (!boxes.empty()) boxes.back()->SetOnTop(false);
  boxes.push_back(&box);
  box.SetOnTop(true);
  accessibility_.TouchedAll();
  if (!box.Done()) NotifyAccessibleBox(&box, true);
  // The box's own loop: timers keep ticking and windows keep painting while it is open.
  while (!box.Done() && !terminated_) HandleMessage(INT_MAX);
  accessibility_.TouchedAll();
  box.SetOnTop(false);
  if (boxes.size() > 1) boxes[boxes.size() - 2]->SetOnTop(true);
  // Closing, it is no longer among the application's windows.
  boxes.pop_back();
  NotifyAccessibleBox(&box, false);
  if (mainForm_ != nullptr && mainForm_->Window() != nullptr && !minimized_) {
    mainForm_->Window()->Raise();
  }
}

std::vector<TAccessible*> TApplication::AccessibleChildren() const {
  std::vector<TAccessible*> children;
  if (mainForm_ != nullptr) children.push_back(mainForm_);
  for (TMessageBox* box : boxes_) {
    if (!box->Done()) children.push_back(box);
  }
  return children;
}

void TApplication::RegisterTimer(TTimer* timer) {
  timers_.push_back(timer);
}

void TApplication::UnregisterTimer(TTimer* timer) {
  std::erase(timers_, timer);
}
