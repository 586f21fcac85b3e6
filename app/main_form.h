/*
 * Looks up dream symbols as the user types and shows the entry found. The constructor builds the
 * controls from the form's design, binding handlers by name through kForm1Handlers, and FormCreate
 * loads the two lists and the picture. A key release, paste or drop selects the first fitting row
 * of szuklist, and szuklistClick uses that row's index in both lists to fill wyn. Timer1 reveals
 * the working controls; closebClick hides them and leaves the closing to Timer2.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "platform/controls/display_memo.h"
#include "platform/controls/flat_edit.h"
#include "platform/controls/flat_speed_button.h"
#include "platform/core/string_list.h"
#include "platform/ui/design_handlers.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panel.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/timer.h"

class TScrollingText;

// The program's one window.
class TForm1 : public TForm {
 public:
  // Throws EDesignError when a component is absent or of another class, so once it returns none of
  // the control pointers below is null.
  explicit TForm1(TComponent* owner);

  // The dictionary, line n of the one belonging to line n of the other: the form's own from its
  // creation until it closes.
  std::unique_ptr<TStringList> KeywordList;
  std::unique_ptr<TStringList> DescriptionList;

  TFlatEdit* szuk = nullptr;
  TFlatSpeedButton* closeb = nullptr;
  TPanel* p1 = nullptr;
  TPanel* Panel2 = nullptr;
  TLabel* Label4 = nullptr;
  TPanel* p4 = nullptr;
  TListBox* szuklist = nullptr;
  TPanel* p5 = nullptr;
  TPanel* p6 = nullptr;
  TPanel* Panel6 = nullptr;
  TLabel* Label5 = nullptr;
  TFlatSpeedButton* minim = nullptr;
  TPanel* p7 = nullptr;
  TPanel* Panel8 = nullptr;
  TLabel* Label6 = nullptr;
  TPanel* p3 = nullptr;
  TPanel* Panel10 = nullptr;
  TLabel* Label7 = nullptr;
  TPanel* p2 = nullptr;
  TPanel* Panel12 = nullptr;
  TLabel* Label2 = nullptr;
  TJvDisplayMemo* wyn = nullptr;
  TScrollingText* ScrollingText1 = nullptr;
  TImage* Image1 = nullptr;
  TTimer* Timer1 = nullptr;
  TTimer* Timer2 = nullptr;
  // The description pane's menu: it copies the entry shown.
  TPopupMenu* wynMenu = nullptr;

  void FormCreate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void szukKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  // Stops at the first row that fits the typed text. When none fits, the earlier selection and
  // description stay.
  void szukKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
  void szuklistClick(TObject* sender);
  // Calls szukKeyUp with key 0, which is not Tab and so always reaches the search.
  void szukEditWithoutKey(TObject* sender);
  // Assigned to OnDropText in the constructor, so it has no entry in kForm1Handlers.
  void FormDropText(TObject* sender, const std::string& text);
  void closebClick(TObject* sender);
  void minimClick(TObject* sender);
  void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Moves the window by the pointer's distance from DragOrigin: pressed at (10, 10) and now at
  // (14, 9), it goes 4 right and 1 up.
  void Image1MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The first two ticks only count; the third stops the timer, shows the controls and focuses the
  // field.
  void Timer1Timer(TObject* sender);
  void Timer2Timer(TObject* sender);

  // The ten controls shown by the reveal and hidden by "X", in that order.
  std::array<TControl*, 10> WorkingControls() const;

 private:
  void LoadBackgroundPicture();
  // Adds rows in KeywordList's order, because szuklistClick takes a row's index as the line number
  // in both lists.
  void FillSymbolList();
};

// The handlers the form's design binds, by name.
inline constexpr auto kForm1Handlers = std::make_tuple(
    THandlerName{"FormCreate", &TForm1::FormCreate}, THandlerName{"FormClose", &TForm1::FormClose},
    THandlerName{"szukKeyDown", &TForm1::szukKeyDown},
    THandlerName{"szukKeyUp", &TForm1::szukKeyUp},
    THandlerName{"szuklistClick", &TForm1::szuklistClick},
    THandlerName{"szukEditWithoutKey", &TForm1::szukEditWithoutKey},
    THandlerName{"closebClick", &TForm1::closebClick},
    THandlerName{"minimClick", &TForm1::minimClick},
    THandlerName{"Image1MouseDown", &TForm1::Image1MouseDown},
    THandlerName{"Image1MouseMove", &TForm1::Image1MouseMove},
    THandlerName{"Image1MouseUp", &TForm1::Image1MouseUp},
    THandlerName{"Timer1Timer", &TForm1::Timer1Timer},
    THandlerName{"Timer2Timer", &TForm1::Timer2Timer});

extern TForm1* Form1;

// The unit's module state.
extern int32_t RevealTickCount;
extern bool DragActive;
extern TPoint DragOrigin;
