#include "app/main_form.h"

#include "controls/scrolling_text/scrolling_text.h"
#include "dictionary/dictionary.h"
#include "platform/accessibility/accessible_listener.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"
#include "platform/core/resources.h"
#include "platform/core/startup_trace.h"
#include "platform/core/system.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"

TForm1* Form1 = nullptr;

int32_t RevealTickCount = 0;
bool DragActive = false;
TPoint DragOrigin;

namespace {

constexpr const char* kDesignName = "TFORM1";

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  TResourceStream design(TResourceModule::Current(), kDesignName, "FORM");
  LoadDesign(*this, ParseDesign(design.ReadAll(), "main_form.form"),
             MakeHandlerTable(kForm1Handlers, [this](auto method) { return Bind(this, method); }),
             "main_form.form");

  // Each field takes the component of its name, which must be of the field's class.
  const auto find = [this]<typename T>(T*& field, const char* name) {
    field = dynamic_cast<T*>(FindComponent(name));
    if (field == nullptr) throw EDesignError(std::string("the design lacks ") + name);
  };
  find(szuk, "szuk");
  find(closeb, "closeb");
  find(p1, "p1");
  find(Panel2, "Panel2");
  find(Label4, "Label4");
  find(p4, "p4");
  find(szuklist, "szuklist");
  find(p5, "p5");
  find(p6, "p6");
  find(Panel6, "Panel6");
  find(Label5, "Label5");
  find(minim, "minim");
  find(p7, "p7");
  find(Panel8, "Panel8");
  find(Label6, "Label6");
  find(p3, "p3");
  find(Panel10, "Panel10");
  find(Label7, "Label7");
  find(p2, "p2");
  find(Panel12, "Panel12");
  find(Label2, "Label2");
  find(wyn, "wyn");
  find(ScrollingText1, "ScrollingText1");
  find(Image1, "Image1");
  find(Timer1, "Timer1");
  find(Timer2, "Timer2");

  // The pane selects no text, so its menu copies the entry shown as a whole.
  wynMenu = new TPopupMenu(this);
  wynMenu->AddItem("Kopiuj opis", [this](TObject*) { wyn->CopyToClipboard(); });
  wynMenu->OnPopup = [this](TObject*) { wynMenu->SetItemEnabled(0, !wyn->Text().empty()); };
  wynMenu->Font().Assign(szuk->Font());
  wynMenu->SetColor(szuk->ColorFlat());
  wyn->SetPopupMenu(wynMenu);
  OnDropText = [this](TObject* s, const std::string& text) { FormDropText(s, text); };
}

std::array<TControl*, 10> TForm1::WorkingControls() const {
  return {p1, p2, p3, p4, p5, p6, p7, szuk, minim, closeb};
}

void TForm1::FormCreate(TObject*) {
  RevealTickCount = 0;
  LoadDictionaryList(TResourceModule::Current(), "IN", "indata.tmp", KeywordList);
  LoadDictionaryList(TResourceModule::Current(), "OP", "opdata.tmp", DescriptionList);
  StartupMilestone("lists loaded");
  LoadBackgroundPicture();
  StartupMilestone("picture loaded");
  FillSymbolList();
}

void TForm1::LoadBackgroundPicture() {
  TRandom random(TimeOfDayMsUtc());
  // Built by appending: GCC 12 at -O3 sees a false overlap in `"G" + std::to_string(...)`.
  std::string name = "G";
  name += std::to_string(random.Next(2) + 1);
  TResourceStream picture(TResourceModule::Current(), name, "JPEG");
  picture.SaveToFile(TempFilePath("gxdata.jpg"));
  Image1->LoadFromFile(TempFilePath("gxdata.jpg"));
  DeleteFile(TempFilePath("gxdata.jpg"));
}

void TForm1::FillSymbolList() {
  szuklist->BeginUpdate();
  szuklist->ClearItems();
  for (const std::string& keyword : KeywordList->Items()) szuklist->AddItem(keyword);
  szuklist->EndUpdate();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
  KeywordList.reset();
  DescriptionList.reset();
}

void TForm1::szukKeyDown(TObject* sender, uint16_t& key, TShiftState) {
  if (key == VK::Return) szuklistClick(sender);
}

// Every key released in the field searches, Tab's too: coming back to the field with Tab brings
// back what its text finds, as Shift+Tab does.
void TForm1::szukKeyUp(TObject* sender, uint16_t&, TShiftState) {
  const int count = szuklist->ItemCount();
  for (int i = 0; i < count; ++i) {
    if (ItemFits(szuklist->Item(i), szuk->Text())) {
      const bool found = szuklist->ItemIndex() != i;
      szuklist->SetItemIndex(i);
      szuklistClick(sender);
      // A screen reader stays on the field while the user types: it says which symbol the
      // search found, as a sighted user sees the list move.
      if (found && Active()) Application.Accessibility().Announce(szuklist->Item(i));
      return;
    }
  }
}

// A paste from the menu, a middle click or a drop has no key release to run the search, so the
// list and the description would not follow what the field shows: search as a release would.
void TForm1::szukEditWithoutKey(TObject* sender) {
  uint16_t key = 0;
  szukKeyUp(sender, key, 0);
}

// Text dropped anywhere on the window is a new search: its first line takes the field's place,
// as if typed afresh, rather than joining what the last search left there. Before the reveal and
// after "X" there is no field to take it.
void TForm1::FormDropText(TObject*, const std::string& text) {
  if (!szuk->CanFocus()) return;
  if (!szuk->Focused()) szuk->SetFocus();
  szuk->SelectAll();
  szuk->PasteText(text);
  szukEditWithoutKey(szuk);
}

void TForm1::szuklistClick(TObject*) {
  const int index = szuklist->ItemIndex();
  // Nothing selected yet (right after the reveal, or nothing typed has fitted): nothing to show.
  if (index < 0 || KeywordList == nullptr || DescriptionList == nullptr) return;
  const std::string text = DescriptionText(KeywordList->Get(szuklist->ItemIndex()),
                                           DescriptionList->Get(szuklist->ItemIndex()));
  if (wyn->Text() != text) wyn->SetText(text);
}

void TForm1::closebClick(TObject*) {
  for (TControl* control : WorkingControls()) control->SetVisible(false);
  Timer2->SetEnabled(true);
}

void TForm1::minimClick(TObject*) {
  Application.Minimize();
}

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  DragActive = true;
  DragOrigin = {x, y};
}

void TForm1::Image1MouseMove(TObject*, TShiftState shift, int x, int y) {
  if (!DragActive) return;
  // A move with no button held means the release happened where we could not see it.
  if ((shift & (ssLeft | ssRight | ssMiddle)) == 0) {
    DragActive = false;
    return;
  }
  SetLeft(Left() + x - DragOrigin.X);
  SetTop(Top() + y - DragOrigin.Y);
}

void TForm1::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  DragActive = false;
}

void TForm1::Timer1Timer(TObject*) {
  ++RevealTickCount;
  if (RevealTickCount <= 2) return;
  Timer1->SetEnabled(false);
  for (TControl* control : WorkingControls()) control->SetVisible(true);
  szuk->SetFocus();
  // The splash's window was read as it came; its controls now come all at once.
  NotifyAccessible(this, TAccessibleEvent::Revealed);
  StartupMilestone("controls revealed");
}

void TForm1::Timer2Timer(TObject*) {
  Close();
}
