/*
 * Builds the terms and consent dialogs as modal canvases and carries the player's answers to the
 * store, or to memory when there is none. Both dialogs share one Context with the factory, through
 * which they reach the engine, the answers and the link opener. Links and sections are given
 * first; showing a dialog then builds its widgets from them. Pressing the main button stores the
 * result, destroys the canvas and runs the callback or lets the wait complete. While shown, a
 * dialog owns itself through self_, and its button handlers hold only weak references.
 */
#include "packages/consent/ui_consent_dialogs.h"

#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/url_opener.h"
#include "engine/store/store.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace mud::consent {

using ui::Placement;
namespace anchor = ui::anchor;

// One instance is shared by the factory and the dialogs it creates, so an answer saved by one
// dialog is seen by the next and by GetConsent. The engine and store are borrowed pointers; a null
// store switches Get and Set to the in-memory map.
struct UiConsentDialogs::Context {
  Engine* engine = nullptr;
  Store* store = nullptr;
  std::function<void(const std::string&)> openLink;
  // The transparent comparator lets Get look up a string_view without building a string first.
  std::map<std::string, ConsentAnswer, std::less<>> answers;  // without a store

  ConsentAnswer Get(std::string_view id) const {
    if (store) {
      const std::string key = AnswerKey(id);
      // Only a key that was never written is "no answer yet"; anything stored but the two exact words the
      // dialog writes is damage, not an answer.
      if (!store->HasString(key)) return ConsentAnswer::None;
      const std::string value = store->GetString(key);
      // The match is case-sensitive, so a stored "yes" reads as Unreadable rather than Yes.
      return value == "Yes" ? ConsentAnswer::Yes : value == "No" ? ConsentAnswer::No : ConsentAnswer::Unreadable;
    }
    const auto it = answers.find(id);
    return it == answers.end() ? ConsentAnswer::None : it->second;
  }
  // With a store, anything other than Yes is written as "No", so callers should pass only Yes or
  // No; Close does exactly that.
  void Set(std::string_view id, ConsentAnswer answer) {
    if (store)
      store->SetString(AnswerKey(id), answer == ConsentAnswer::Yes ? "Yes" : "No");
    else
      answers[std::string(id)] = answer;
  }
};

namespace {

using Context = UiConsentDialogs::Context;

// A modal layer of its own for one dialog: a canvas over everything with a dimmer and a panel, the panel
// renamed to the dialog's name so its buttons are "Dialog/Button" to automation.
Object* BuildLayer(Engine& engine, const std::string& canvasName, const std::string& dialogName, glm::vec2 size,
                   const std::string& title, ObjectRef& canvasOut) {
  // Living in the surviving scene keeps the dialog up when the game changes scenes beneath it.
  Object* canvas = ui::CreateCanvas(engine.survivingScene(), canvasName, UiConsentDialogs::kSortOrder);
  canvas->GetComponent<ui::Canvas>()->modal = true;
  Object* dim = ui::CreateModal(canvas, canvasName + "Backdrop", size, title);
  dim->GetComponent<ui::Image>()->color = {0.02f, 0.03f, 0.05f, 0.82f};
  // The panel has to be looked up under its built-in name before the rename below.
  // UiConsent::Close later finds it by the new name.
  Object* panel = dim->Find("Panel");
  panel->SetName(dialogName);
  // Solid, so the screen behind does not read through the words.
  if (auto* image = panel->GetComponent<ui::Image>()) image->color.a = image->gradientBottom.a = 0.985f;
  // The caller's reference doubles as its "is showing" state: both dialogs test it before building
  // a layer.
  canvasOut = ObjectRef(canvas);
  return panel;
}

std::string LinkLabel(const std::string& url) {
  // What a player recognises: the address without its scheme.
  const size_t scheme = url.find("://");
  std::string shown = scheme == std::string::npos ? url : url.substr(scheme + 3);
  // Cutting to 57 characters plus three dots gives exactly 60, the longest label allowed. A
  // 60-character address stays whole, while one of 75 loses its last 18 characters.
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
  return shown.empty() ? std::string("(no address)") : shown;
}

// Enter or pad A answers the dialog's main button; the ring shows only to a player on keys or a pad.
void FocusOn(Engine& engine, Object* button) {
  // Without a UI system there is nothing to focus and the call does nothing.
  if (auto* ui = ui::UiSystem::Of(engine)) ui->SetFocus(button, ui->UsingKeysOrPad());
}

// The opener is looked up when the link is pressed, not when it is bound, so SetLinkOpener also
// affects dialogs already showing. If no opener is set, or the context is gone, the press falls
// back to OpenUrl. The address itself is fixed at binding time.
void BindLink(const std::shared_ptr<UiConsentDialogs::Context>& context, Object* button, const std::string& handler,
              std::string url) {
  std::weak_ptr<UiConsentDialogs::Context> weak = context;
  button->GetComponent<ui::Button>()->Bind(handler, [weak, url = std::move(url)] {
    const auto c = weak.lock();
    if (c && c->openLink) return c->openLink(url);
    OpenUrl(url);
  });
}

// ---------------------------------------------------------------- terms of service

class UiTerms : public TermsOfServiceDialog, public std::enable_shared_from_this<UiTerms> {
public:
  explicit UiTerms(std::shared_ptr<Context> context) : context_(std::move(context)) {}
  void SetTermsOfServiceLink(std::string url) override { termsLink_ = std::move(url); }
  void SetPrivacyPolicyLink(std::string url) override { privacyLink_ = std::move(url); }

  void Show(std::function<void()> onClosed) override {
    // A repeated Show leaves the visible dialog and its first callback as they are; the new
    // callback is dropped.
    if (canvas_.Get()) return;  // already up
    const auto& theme = ui::DefaultTheme();
    Object* panel = BuildLayer(*context_->engine, "TermsOfServiceCanvas", kTermsDialogName, {1180, 720},
                               "Welcome to Mudlark", canvas_);
    ui::CreateText(panel, "Body",
                   "Mudlark is free to play and shows ads between races. Before you start, please read our Terms "
                   "of Service and Privacy Policy. You can choose how ads are personalised at any time from the "
                   "main menu's privacy button.",
                   theme.bodyFontSize, Placement::Span({0, 0}, {1, 0}, {-140, 250}, {0, 150}, {0.5f, 0}),
                   {.align = ui::TextAlign::Left, .verticalAlign = ui::TextVAlign::Top, .color = theme.textMuted,
                    .shadow = false, .wordWrap = true});
    Object* terms = ui::CreateButton(panel, "TermsLink", "Terms of Service",
                                     Placement::At(anchor::Bottom, {-250, -200}, {440, 84}), ui::ButtonStyle::Ghost);
    // The link is copied into the handler here, so it must be set before Show; a later change does
    // not reach the visible button.
    BindLink(context_, terms, "TermsOfServiceDialog.TermsLink", termsLink_);
    Object* privacy = ui::CreateButton(panel, "PrivacyLink", "Privacy Policy",
                                       Placement::At(anchor::Bottom, {250, -200}, {440, 84}), ui::ButtonStyle::Ghost);
    BindLink(context_, privacy, "TermsOfServiceDialog.PrivacyLink", privacyLink_);
    Object* accept = ui::CreateButton(panel, kAcceptButtonName, "Accept and play",
                                      Placement::At(anchor::Bottom, {0, -60}, {560, 104}), ui::ButtonStyle::Primary);
    onClosed_ = std::move(onClosed);
    // The handler sits on a button of this dialog's own canvas, so a strong reference there would
    // keep the dialog alive for as long as the handler exists, even after self_ is released.
    std::weak_ptr<UiTerms> weak = shared_from_this();
    // The dialog keeps itself alive while it is up; the caller need not hold it.
    self_ = shared_from_this();
    accept->GetComponent<ui::Button>()->Bind("TermsOfServiceDialog.Accept", [weak] {
      if (auto self = weak.lock()) self->Accept();
    });
    FocusOn(*context_->engine, accept);
  }

private:
  // The acceptance is stored and the canvas reference cleared before the callback runs, so the
  // callback finds the flag set and the dialog down. Moving onClosed_ and self_ into locals also
  // lets it call Show again without this call wiping the new state.
  void Accept() {
    if (context_->store) context_->store->SetInt(kTermsAcceptedKey, 1);
    if (Object* canvas = canvas_.Get()) context_->engine->Destroy(canvas);
    canvas_ = ObjectRef();
    auto closed = std::move(onClosed_);
    auto keep = std::move(self_);  // this object lives until the end of this call
    if (closed) closed();
  }

  std::shared_ptr<Context> context_;
  std::string termsLink_, privacyLink_;
  ObjectRef canvas_;
  std::function<void()> onClosed_;
  std::shared_ptr<UiTerms> self_;
};

// ---------------------------------------------------------------- consent

class UiConsent : public ConsentDialog, public std::enable_shared_from_this<UiConsent> {
public:
  explicit UiConsent(std::shared_ptr<Context> context) : context_(std::move(context)) {}

  // Sections belong before ShowAndWait, since Build turns the list into widgets once. The stored
  // answer is read before id is moved into the list. A stored No beats an initialToggle of true;
  // the initial value is used only when there is no answer.
  void AddSection(std::string id, std::string title, std::string description, bool initialToggle) override {
    const ConsentAnswer stored = context_->Get(id);
    const bool on = stored == ConsentAnswer::None ? initialToggle : stored == ConsentAnswer::Yes;  // unreadable: off
    sections_.push_back({std::move(id), std::move(title), std::move(description), on});
  }

  void AddPrivacyPolicies(std::vector<std::string> urls) override {
    // Appends, so repeated calls add up to one list in call order.
    policies_.insert(policies_.end(), urls.begin(), urls.end());
  }

  WaitUntil ShowAndWait() override {
    // Calling again while the dialog is up only returns another wait on the same layer. After
    // Close the dialog is not rebuilt, and the returned wait is complete from the start.
    if (!canvas_.Get() && !closed_) Build();
    std::weak_ptr<UiConsent> weak = shared_from_this();
    // A dialog that went away without its close button (its layer destroyed) counts as closed; the
    // sections it never stored then read as no answer.
    return WaitUntil{[weak] {
      auto self = weak.lock();
      // A weak capture means the wait does not prolong the dialog's life; an expired dialog counts
      // as closed, so the routine cannot hang on it.
      return !self || self->closed_ || !self->canvas_.Get();
    }};
  }

private:
  struct Section {
    std::string id, title, description;
    bool on;
  };

  // Lays the panel out from the top down, with y as the running offset, and pins the close button
  // to the bottom edge. Widget names matter here: each toggle is named by its section id, which is
  // how Close finds it again.
  void Build() {
    const auto& theme = ui::DefaultTheme();
    const float sectionHeight = 200;
    const float linksHeight = 80.0f * static_cast<float>(policies_.size()) + 70;
    // Two sections and two policies give 190 + 400 + 230 + 150 = 970. A third policy would make it
    // 1050, which the cap turns into 1040.
    const float height = std::min(1040.0f, 190 + sectionHeight * static_cast<float>(sections_.size()) + linksHeight + 150);
    Object* panel = BuildLayer(*context_->engine, "ConsentCanvas", kConsentDialogName, {1280, height},
                               "Privacy settings", canvas_);
    float y = 170;
    for (const auto& s : sections_) {
      Object* toggle = ui::CreateToggle(panel, s.id, s.title, s.on, Placement::At(anchor::Top, {0, y}, {1140, 70}, {0.5f, 0}));
      toggle->Find("Label")->GetComponent<ui::Text>()->bold = true;
      ui::CreateText(panel, s.id + "Description", s.description, theme.smallFontSize,
                     Placement::At(anchor::Top, {0, y + 82}, {1140, 110}, {0.5f, 0}),
                     {.align = ui::TextAlign::Left, .verticalAlign = ui::TextVAlign::Top, .color = theme.textMuted,
                      .shadow = false, .wordWrap = true});
      y += sectionHeight;
    }
    if (!policies_.empty()) {
      ui::CreateText(panel, "PoliciesTitle", "Privacy policies", theme.smallFontSize,
                     Placement::At(anchor::Top, {0, y}, {1140, 44}, {0.5f, 0}),
                     {.align = ui::TextAlign::Left, .color = theme.text, .bold = true, .shadow = false});
      // With two sections y has reached 170 + 400 = 570, so the heading sits at 570 and the links
      // at 624, 702 and so on: 66 high with a gap of 12.
      y += 54;
      for (size_t i = 0; i < policies_.size(); ++i) {
        Object* link = ui::CreateButton(panel, "PolicyLink" + std::to_string(i), LinkLabel(policies_[i]),
                                        Placement::At(anchor::Top, {0, y}, {1140, 66}, {0.5f, 0}), ui::ButtonStyle::Ghost);
        link->Find("Label")->GetComponent<ui::Text>()->fontSize = 26;
        // The links share one handler name, but each handler carries its own address.
        BindLink(context_, link, "ConsentDialog.PolicyLink", policies_[i]);
        y += 78;
      }
    }
    Object* close = ui::CreateButton(panel, kCloseButtonName, "Save and close",
                                     Placement::At(anchor::Bottom, {0, -40}, {520, 100}), ui::ButtonStyle::Primary);
    std::weak_ptr<UiConsent> weak = shared_from_this();
    close->GetComponent<ui::Button>()->Bind("ConsentDialog.Close", [weak] {
      if (auto self = weak.lock()) self->Close();
    });
    // Cancelling goes through the same button, so it stores the answers too. The terms dialog sets
    // no cancel button, which leaves accepting as its only way to the callback.
    if (Object* canvas = canvas_.Get()) canvas->GetComponent<ui::Canvas>()->cancelButton = ObjectRef(close);
    FocusOn(*context_->engine, close);
    self_ = shared_from_this();  // up until the player closes it, whoever holds it
  }

  // Ignores a press that arrives when the layer is gone or the answers are already saved. The
  // toggles must be read before the canvas is destroyed, since they live on it.
  void Close() {
    Object* canvas = canvas_.Get();
    if (!canvas || closed_) return;
    // The answers are what the toggles show at the moment the player closes the dialog.
    for (const auto& s : sections_) {
      const ui::Toggle* toggle = nullptr;
      if (Object* panel = canvas->Find(std::string(kConsentDialogName)))
        if (Object* o = panel->Find(s.id)) toggle = o->GetComponent<ui::Toggle>();
      // If the toggle widget cannot be found, the section's starting value is stored instead, so
      // each section still gets an answer.
      const bool on = toggle ? toggle->isOn : s.on;
      context_->Set(s.id, on ? ConsentAnswer::Yes : ConsentAnswer::No);
    }
    // Set only after the answers are stored, because the wait completes on this flag and its
    // routine may read them straight away.
    closed_ = true;
    context_->engine->Destroy(canvas);
    canvas_ = ObjectRef();
    auto keep = std::move(self_);
  }

  std::shared_ptr<Context> context_;
  std::vector<Section> sections_;
  std::vector<std::string> policies_;
  ObjectRef canvas_;
  bool closed_ = false;
  std::shared_ptr<UiConsent> self_;
};

}  // namespace

// The context is made here and handed to each dialog as a shared pointer, so a dialog may outlive
// this factory, though not the engine or store.
UiConsentDialogs::UiConsentDialogs(Engine& engine, Store* store) : context_(std::make_shared<Context>()) {
  context_->engine = &engine;
  context_->store = store;
}

void UiConsentDialogs::SetLinkOpener(std::function<void(const std::string& url)> open) {
  context_->openLink = std::move(open);
}

std::shared_ptr<TermsOfServiceDialog> UiConsentDialogs::CreateTermsOfServiceDialog() {
  return std::make_shared<UiTerms>(context_);
}

std::shared_ptr<ConsentDialog> UiConsentDialogs::CreateConsentDialog() { return std::make_shared<UiConsent>(context_); }

ConsentAnswer UiConsentDialogs::GetConsent(std::string_view sectionId) const { return context_->Get(sectionId); }

}  // namespace mud::consent
