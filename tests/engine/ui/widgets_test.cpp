/*
 * Drives text fields, sliders, toggles and buttons through simulated player frames and checks the
 * state they are left in. Each fixture builds a small canvas in SetUp, which also lays it out, so
 * the tests can ask for screen positions straight away. Injected pointer, key and text events then
 * pass through the UI system before the engine's frame, and the expectations read the components
 * directly. The truncation and slider value tests need no scene and call the code on its own. The
 * tests that expect a stop are built only when NDEBUG is not defined.
 */
#include "ui_fixture.h"

#include "engine/ui/utf8_text.h"

namespace mud::ui::test {
namespace {

// One field limited to 8 characters sits above one button, which gives the tests somewhere else to
// click and a neighbour to navigate from. Submitted texts are collected in order, so a double
// submit would show up as a second entry.
class Field : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateInputField(canvas, "inputField", "Your name", 8, Placement::Centered({600, 90}, {0, -100}));
      CreateButton(canvas, "Ok", "OK", Placement::Centered({300, 90}, {0, 100}));
    });
    // The lookup has to follow Build, because the object exists only once the scene has loaded.
    // The pointer is borrowed from the scene.
    field = Obj("inputField")->GetComponent<InputField>();
    field->onSubmit.Add([this](const std::string& s) { submitted.push_back(s); });
  }
  InputField* field = nullptr;
  std::vector<std::string> submitted;
};

TEST_F(Field, TypingNeedsFocusFromAClick) {
  Type("abc");
  EXPECT_EQ(field->text, "") << "no field takes text before one is clicked";
  ClickAt(CenterOf("inputField"));
  EXPECT_TRUE(field->focused);
  EXPECT_EQ(ui.EditingObject(), Obj("inputField"));
  Type("abc");
  EXPECT_EQ(field->text, "abc");
  // The button serves only as a place outside the field; the click takes focus away, and the text
  // typed so far stays.
  ClickAt(CenterOf("Ok"));
  EXPECT_FALSE(field->focused) << "a click elsewhere ends the entry";
  Type("d");
  EXPECT_EQ(field->text, "abc");
}

TEST_F(Field, TakesPrintableUtf8AndStopsAtTheLimitInCharacters) {
  ClickAt(CenterOf("inputField"));
  struct Case {
    const char* typed;
    const char* expected;
  };
  // The rows share one field and build on each other: each expected text is the whole content so
  // far, so reordering or removing a row changes those after it. Before the sixth row the field
  // holds seven characters, so the three-byte one fills it and the Z typed with it is dropped.
  const Case cases[] = {
      {"Jo\x01\x1b\t\x7f", "Jo"},                 // control characters and DEL refused
      {"\xC3\xAB", "Jo\xC3\xAB"},                   // ë: a letter like any other
      {"\xE2\x80\xAE\xE2\x80\x8B\xC2\x85", "Jo\xC3\xAB"},  // bidi override, zero-width space, C1: refused
      {"\xC0\xAF\xED\xA0\x80\xFF", "Jo\xC3\xAB"},  // overlong '/', a surrogate, a stray byte: refused
      {"<b>;", "Jo\xC3\xAB<b>;"},                   // printable punctuation is just text
      {"\xE6\x97\xA5Z", "Jo\xC3\xAB<b>;\xE6\x97\xA5"},  // the limit (8) counts characters, not bytes
      {"XYZ", "Jo\xC3\xAB<b>;\xE6\x97\xA5"},        // nothing more once full
  };
  for (const Case& c : cases) {
    Type(c.typed);
    EXPECT_EQ(field->text, c.expected) << "after typing " << c.typed;
  }
  // Backspace takes whole characters off, the three-byte one first.
  Press("Backspace");
  EXPECT_EQ(field->text, "Jo\xC3\xAB<b>;");
  // Five presses remove ; > b < and then the two-byte letter, leaving the two plain letters.
  // Removing bytes instead would leave half a letter behind.
  for (int i = 0; i < 5; ++i) Press("Backspace");
  EXPECT_EQ(field->text, "Jo");
}

// A stored name longer than a label holds is cut by characters, with a mark that shows the cut.
TEST(Utf8Text, TruncateCutsByCharactersAndMarksTheCut) {
  struct Case {
    const char* text;
    size_t max;
    const char* expected;
  };
  // The mark counts towards the limit: ten letters cut to 5 become four letters plus the ellipsis.
  // A limit of 0 leaves no room even for the mark, so the result is empty.
  const Case cases[] = {
      {"", 5, ""},
      {"Rally", 5, "Rally"},                               // exactly the limit: kept whole
      {"Rallycross", 5, "Rall\xE2\x80\xA6"},               // cut: four characters and the ellipsis
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},  // never half a character
      {"Rallycross", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::Truncate(c.text, c.max), c.expected) << c.text << " to " << c.max;
  // Two one-byte letters, one of two bytes and one of three: seven bytes, four characters.
  EXPECT_EQ(utf8::Length("Jo\xC3\xAB\xE6\x97\xA5"), 4u);
}

TEST_F(Field, BackspaceDeletesOnPressAndRepeatsWhenHeld) {
  ClickAt(CenterOf("inputField"));
  Type("abcdefgh");
  Tick([](input::InputState& in) { in.InjectKey("Backspace", true); });
  EXPECT_EQ(field->text, "abcdefg");
  // A frame with no events leaves the key held, so this is the second frame of the same press.
  Tick();
  EXPECT_EQ(field->text, "abcdefg") << "no repeat straight away";
  // Up to 60 frames, one second of game time, must be enough for the delay and the seven remaining
  // deletions. The bound makes a missing repeat fail the test instead of hanging it.
  for (int i = 0; i < 60 && !field->text.empty(); ++i) Tick();
  EXPECT_EQ(field->text, "") << "a held key keeps deleting";
  Tick([](input::InputState& in) { in.InjectKey("Backspace", false); });
  // Backspace on an empty field must be harmless.
  Press("Backspace");
  EXPECT_EQ(field->text, "");
}

TEST_F(Field, EnterSubmitsOnceAndEscapeIsNotBack) {
  ClickAt(CenterOf("inputField"));
  Type("Rally");
  // Only the press is sent here, so the checks below show that submitting happens on the way down;
  // the release that follows must add nothing.
  Tick([](input::InputState& in) { in.InjectKey("Return", true); });
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0], "Rally");
  EXPECT_FALSE(field->focused);
  Tick([](input::InputState& in) { in.InjectKey("Return", false); });
  EXPECT_EQ(submitted.size(), 1u);

  ClickAt(CenterOf("inputField"));
  Tick([](input::InputState& in) { in.InjectKey("Escape", true); });
  // Read straight after the press frame, since the answer covers that frame alone.
  EXPECT_FALSE(ui.BackPressedThisFrame()) << "Escape ends the entry, it does not leave the screen";
  EXPECT_FALSE(field->focused);
}

TEST_F(Field, KeyboardReachesTheFieldAndATextChildMirrorsIt) {
  // A scene may give the field a Text child, as game rules read "the field's text component".
  CreateText(Obj("inputField"), "Text", "", 36, Placement::Fill(20), {.align = TextAlign::Left});
  // Focus and editing are separate: Up only moves the focus to the field, and Return is what opens
  // it for typing.
  ui.SetFocus(Obj("Ok"));
  Press("Up");
  EXPECT_EQ(ui.FocusedObject(), Obj("inputField"));
  Press("Return");
  EXPECT_TRUE(field->focused);
  Type("Max");
  EXPECT_EQ(Obj("inputField/Text")->GetComponent<Text>()->text, "Max");
}

TEST_F(Field, AutomationActivatesTheFieldThenTypes) {
  std::string why;
  ASSERT_TRUE(ui.Activate(*Obj("inputField"), &why)) << why;
  Type("Rider");
  EXPECT_EQ(field->text, "Rider");
  Obj("Ok")->GetComponent<Button>()->interactable = false;
  EXPECT_FALSE(ui.Activate(*Obj("Ok"), &why));
  EXPECT_EQ(why, "'Ok' is not interactable");
  Obj("inputField")->SetActive(false);
  EXPECT_FALSE(ui.Activate(*Obj("inputField"), &why));
  EXPECT_EQ(why, "'inputField' is hidden");
}

TEST(SliderValue, ClampsToItsRangeAndRoundsWholeNumbers) {
  Slider s;
  s.minValue = 0;
  s.maxValue = 112;
  std::vector<float> seen;
  s.onValueChanged.Add([&seen](float v) { seen.push_back(v); });
  struct Case {
    bool whole;
    float set, expected;
  };
  // Without whole numbers a value is only clamped; with them it is rounded too, so 2.6 gives 3 and
  // -0.6 ends at 0. The last row leaves the slider at 0, which the repeat of SetValue(0) below
  // relies on.
  const Case cases[] = {{false, 50.25f, 50.25f}, {false, -3, 0},    {false, 500, 112}, {true, 2.6f, 3},
                        {true, 2.4f, 2},        {true, 111.7f, 112}, {true, -0.6f, 0}};
  for (const Case& c : cases) {
    s.wholeNumbers = c.whole;
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.expected) << c.set;
  }
  const size_t events = seen.size();
  s.SetValue(0);
  EXPECT_EQ(seen.size(), events) << "setting the same value fires nothing";
  // 56 is half of the range 0 to 112.
  s.SetValue(56);
  EXPECT_FLOAT_EQ(s.normalizedValue(), 0.5f);
}

class Bars : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateSlider(canvas, "Volume", 0, 10, 5, Placement::Centered({1000, 40}, {0, -100}), true);
      CreateLoadingBar(canvas, "loadingBar", 112, Placement::Centered({1000, 40}, {0, 100}));
      CreateToggle(canvas, "Vibration", "Vibration", false, Placement::Centered({700, 90}, {0, 300}));
    });
  }
};

TEST_F(Bars, DraggingAnInteractableSliderFollowsThePointerWithinItsRange) {
  auto* volume = Obj("Volume")->GetComponent<Slider>();
  volume->wholeNumbers = true;
  // The rectangle holds left, top, width and height, so x + z is the right edge and y + w / 2 the
  // middle of the bar.
  const glm::vec4 r = *ui.ScreenRectOf(*Obj("Volume"));
  // Eight tenths along a range of 0 to 10 gives 8; the later move to 0.31 gives 3.1, rounded to 3.
  PointerDown({r.x + r.z * 0.8f, r.y + r.w / 2});
  EXPECT_FLOAT_EQ(volume->value(), 8);
  Tick([&](input::InputState& in) { in.InjectMouseMove({r.x + r.z * 0.31f, r.y + 300}); });
  EXPECT_FLOAT_EQ(volume->value(), 3) << "the drag keeps going off the bar, rounded to whole numbers";
  Tick([&](input::InputState& in) { in.InjectMouseMove({r.x - 500, r.y}); });
  EXPECT_FLOAT_EQ(volume->value(), 0);
  // The release comes at the far right end, yet the value is still 0 afterwards: the move
  // delivered with the release does not drag.
  PointerUp({r.x + r.z, r.y});
  Tick([&](input::InputState& in) { in.InjectMouseMove({r.x + r.z * 0.5f, r.y + r.w / 2}); });
  EXPECT_FLOAT_EQ(volume->value(), 0) << "released: moving no longer drags";
}

TEST_F(Bars, DisplayBarsIgnoreThePointer) {
  auto* bar = Obj("loadingBar")->GetComponent<Slider>();
  bar->SetValue(20);
  const glm::vec4 r = *ui.ScreenRectOf(*Obj("loadingBar"));
  // If the bar took this click, it would jump from 20 to about 101.
  ClickAt({r.x + r.z * 0.9f, r.y + r.w / 2});
  EXPECT_FLOAT_EQ(bar->value(), 20);
  EXPECT_TRUE(bar->wholeNumbers);
  EXPECT_FLOAT_EQ(bar->maxValue, 112);
}

TEST_F(Bars, ToggleFlipsOnClickAnywhereOnItsRow) {
  auto* t = Obj("Vibration")->GetComponent<Toggle>();
  std::vector<bool> seen;
  t->onValueChanged.Add([&seen](bool on) { seen.push_back(on); });
  const glm::vec4 r = *ui.ScreenRectOf(*Obj("Vibration"));
  ClickAt({r.x + 40, r.y + r.w / 2});  // on the label
  ClickAt({r.x + r.z - 40, r.y + r.w / 2});  // on the switch
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  t->interactable = false;
  // The two clicks above left the toggle off, so a click that got through would turn it on.
  ClickAt({r.x + 40, r.y + r.w / 2});
  EXPECT_FALSE(t->isOn);
}

// A component with operations, as the game's rules list them for automation.
class Tally : public Component {
public:
  std::string_view TypeName() const override { return "Tally"; }
  // Text that is not a whole number would add 0; the second operation declares arguments from 1 to
  // 9, the range the binding test below steps outside.
  void ListOperations(OperationList& ops) override {
    ops.Add("AddOne", [this] { count += 1; });
    ops.AddWithArgument("AddSome", [this](const std::string& n) { count += ParseWholeNumber(n).value_or(0); },
                        WholeNumberFrom(1, 9));
  }
  int count = 0;
};

class Bound : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateButton(canvas, "AddOne", "+1", Placement::Centered({300, 90}, {0, -100}));
      CreateButton(canvas, "Plus", "+3", Placement::Centered({300, 90}, {0, 100}));
      s.CreateObject("Rules")->AddComponent<Tally>();
    });
    tally = Obj("Rules")->GetComponent<Tally>();
  }
  Tally* tally = nullptr;
};

TEST_F(Bound, AButtonRunsTheOperationOfItsNameOrTheNamedOneWithItsArgument) {
  // With no operation named, the button's own object name, AddOne, picks it.
  BindOperation(Obj("AddOne"), *tally);
  BindOperation(Obj("Plus"), *tally, "AddSome", "3");
  EXPECT_EQ(ButtonOn(Obj("AddOne"))->handlerNames, std::vector<std::string>{"Tally.AddOne"});
  EXPECT_EQ(ButtonOn(Obj("Plus"))->handlerNames, std::vector<std::string>{"Tally.AddSome(3)"}) << "as a script names it";
  ClickAt(CenterOf("AddOne"));
  ClickAt(CenterOf("Plus"));
  EXPECT_EQ(tally->count, 4);
  // A button outliving its component does nothing, not even to a new component of the same kind.
  engine.Destroy(Obj("Rules"));
  // A frame runs between destroying the old object and creating one with the same name. From here
  // on the fixture's tally pointer must not be used.
  Tick();
  Tally* next = engine.activeScene()->CreateObject("Rules")->AddComponent<Tally>();
  ClickAt(CenterOf("AddOne"));
  EXPECT_EQ(next->count, 0);
}

#ifndef NDEBUG
// Builders reach the widgets the helpers made through these; one asked of the wrong object stops a debug
// build there, where a null check would have left the part silently unwired.
TEST_F(Field, BuilderAccessorsReturnWhatTheHelpersMadeAndStopOnAnyOtherObject) {
  // The threadsafe style runs the test binary again for each expected death, so the stop happens
  // in a child process and the checks after it still run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Object* ok = Obj("Ok");
  EXPECT_EQ(ButtonOn(ok), ok->GetComponent<Button>());
  EXPECT_EQ(LabelOf(ok)->text, "OK");
  EXPECT_EQ(ImageOn(ok), ok->GetComponent<Image>());
  Object* canvas = Obj("Canvas");
  EXPECT_DEATH(ButtonOn(canvas), "broken wiring: the UI helpers make this widget");
  // The button's caption is found through LabelOf; the button object itself carries no text
  // component.
  EXPECT_DEATH(TextOn(ok), "broken wiring: the UI helpers make this widget");
  EXPECT_DEATH(ImageOn(canvas), "broken wiring: the UI helpers make this widget");
  Object* bare = CreateRect(canvas, "Bare", Placement::Fill());
  EXPECT_DEATH(LabelOf(bare), "broken wiring: the UI helpers make this part");
  EXPECT_DEATH(ButtonOn(nullptr), "broken wiring");
}

// A button bound to an operation its component does not list, or with an argument the operation does not take
// or refuses, is a builder's mistake.
TEST_F(Bound, BindingToAnOperationThatCannotRunStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Four ways to get it wrong: no operation is called Plus, AddOne takes no argument, AddSome
  // needs one, and 12 lies outside 1 to 9.
  EXPECT_DEATH(BindOperation(Obj("Plus"), *tally), "broken wiring: a button is bound to an operation its component lists");
  EXPECT_DEATH(BindOperation(Obj("AddOne"), *tally, {}, "2"), "broken wiring: a button passes the argument");
  EXPECT_DEATH(BindOperation(Obj("Plus"), *tally, "AddSome"), "broken wiring: a button passes the argument");
  EXPECT_DEATH(BindOperation(Obj("Plus"), *tally, "AddSome", "12"), "broken wiring: a button passes the argument");
}
#endif

}  // namespace
}  // namespace mud::ui::test
