/*
 * Describes the UI's enums, value records and components to the reflection registry under the
 * names scene files use. The pieces come first: enums, then small records, then event types, and
 * last the components whose fields are made of them. Some components also carry a validation hook
 * that brings loaded values into a usable range or warns about them. The strings are part of the
 * file format, so changing one breaks scenes that use it, while a C++ member can be renamed
 * freely.
 */
#include "engine/ui/ui_types.h"

#include <algorithm>

#include "engine/scene/reflect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_sample.h"

namespace rf {
namespace {
// Each event type is a distinct C++ type and needs its own record name, but the one field lives in
// the shared base, so a single template covers them.
template <class E>
void RegisterCallbackList(const char* name) {
  RegisterRecord<E>(name).Field("calls", &UiEventBase::calls);
}

// Adds the fields shared by buttons, toggles and sliders, then returns the builder so that the
// caller can chain the control's own fields after them. T must derive from Selectable for the
// member pointers to fit.
template <class T>
RecordBuilder<T> SelectableFields(RecordBuilder<T> b) {
  return b.Field("interactable", &Selectable::interactable)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("colors", &Selectable::colors)
      .Field("navigation", &Selectable::navigation);
}
}  // namespace

// Has to run before a scene that names these types is loaded.
void RegisterUiTypes() {
  // Each pair ties a name to an enumerator, so reordering the enumerators in C++ does not change
  // what a name means.
  RegisterEnum<ImageType>("ImageType",
                          {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
  RegisterEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                          {"Vertical", FillMethod::Vertical},
                                          {"Radial360", FillMethod::Radial360}});
  RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                          {"UpperCenter", TextAnchor::UpperCenter},
                                          {"UpperRight", TextAnchor::UpperRight},
                                          {"MiddleLeft", TextAnchor::MiddleLeft},
                                          {"MiddleCenter", TextAnchor::MiddleCenter},
                                          {"MiddleRight", TextAnchor::MiddleRight},
                                          {"LowerLeft", TextAnchor::LowerLeft},
                                          {"LowerCenter", TextAnchor::LowerCenter},
                                          {"LowerRight", TextAnchor::LowerRight}});
  RegisterEnum<SliderDirection>("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                    {"RightToLeft", SliderDirection::RightToLeft},
                                                    {"BottomToTop", SliderDirection::BottomToTop},
                                                    {"TopToBottom", SliderDirection::TopToBottom}});
  RegisterEnum<Navigation>("Navigation", {{"Automatic", Navigation::Automatic}, {"None", Navigation::None}});
  // Float, Int, Bool and String each have a matching field in the UiCall record below; Value and
  // None have none.
  RegisterEnum<UiArgument>("UiArgument", {{"Value", UiArgument::Value},
                                          {"None", UiArgument::None},
                                          {"Float", UiArgument::Float},
                                          {"Int", UiArgument::Int},
                                          {"Bool", UiArgument::Bool},
                                          {"String", UiArgument::String}});

  RegisterRecord<Sprite>("Sprite")
      .Field("texture", &Sprite::texture)
      .Field("region", &Sprite::region)
      .Field("border", &Sprite::border);
  RegisterRecord<ColorBlock>("ColorBlock")
      .Field("normal", &ColorBlock::normal)
      .Field("highlighted", &ColorBlock::highlighted)
      .Field("pressed", &ColorBlock::pressed)
      .Field("disabled", &ColorBlock::disabled);
  // The target, component and method together name the function to call, as the sample's AddCall
  // lines do in code. The typed argument fields exist side by side, and the argument field says
  // which kind is meant.
  RegisterRecord<UiCall>("UiCall")
      .Field("target", &UiCall::target)
      .Field("component", &UiCall::component)
      .Field("method", &UiCall::method)
      .Field("argument", &UiCall::argument)
      .Field("floatArgument", &UiCall::floatArgument)
      .Field("intArgument", &UiCall::intArgument)
      .Field("boolArgument", &UiCall::boolArgument)
      .Field("stringArgument", &UiCall::stringArgument);
  // An event carrying another payload type would need a line of its own here.
  RegisterCallbackList<UiEvent<>>("UiEvent");
  RegisterCallbackList<UiEvent<float>>("UiFloatEvent");
  RegisterCallbackList<UiEvent<bool>>("UiBoolEvent");
  RegisterCallbackList<UiEvent<int>>("UiIntEvent");
  RegisterCallbackList<UiEvent<std::string>>("UiStringEvent");

  // Lists only the values a scene sets. The resulting rectangle is not a field, because the layout
  // pass works it out from these and the parent.
  RegisterComponent<RectTransform>()
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchoredPosition", &RectTransform::anchoredPosition);
  RegisterComponent<Canvas>()
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .Field("constantScale", &Canvas::constantScale)
      .Field("sortOrder", &Canvas::sortOrder)
      .Validate([](Canvas& c, Validation&) {
        // A weight between width and height, so 1.5 becomes 1 and -0.5 becomes 0.
        c.matchWidthOrHeight = std::clamp(c.matchWidthOrHeight, 0.0f, 1.0f);
        // Works on each component separately: (0, 1080) becomes (1, 1080). This keeps zero and
        // negative sizes out of the scaling.
        c.referenceResolution = glm::max(c.referenceResolution, Vec2(1));
      });
  // The colour and raycast flag belong to the Graphic base and are listed again for Text, since
  // each component registers its full set of fields.
  RegisterComponent<Image>()
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("sprite", &Image::sprite)
      .Field("imageType", &Image::type)  // "type" names the component in scene files
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillAmount", &Image::fillAmount)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("preserveAspect", &Image::preserveAspect)
      .Validate([](Image& i, Validation&) {
        // A fill is a fraction of the whole image, so 1.4 becomes 1 and -0.2 becomes 0.
        i.fillAmount = std::clamp(i.fillAmount, 0.0f, 1.0f);
        // The origin is a plain integer, not a registered enum, so a scene could hold any number;
        // 7 becomes 3.
        i.fillOrigin = std::clamp(i.fillOrigin, 0, 3);
      });
  RegisterComponent<Text>()
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("bestFit", &Text::bestFit)
      .Field("minSize", &Text::minSize)
      .Field("maxSize", &Text::maxSize)
      .Field("shadowColor", &Text::shadowColor)
      .Field("shadowOffset", &Text::shadowOffset)
      .Validate([](Text& t, Validation& v) {
        // Zero and negative sizes become 1, so the text always has a positive size to work with.
        t.fontSize = std::max(t.fontSize, 1);
        t.minSize = std::max(t.minSize, 1);
        // Compares against the minimum already raised above, so 0 for both sizes also warns, as 0
        // is below 1. Neither value is changed here.
        if (t.maxSize < t.minSize) v.Warning("maxSize", "maxSize is below minSize; best fit uses minSize");
      });
  SelectableFields(RegisterComponent<Button>()).Field("onClick", &Button::onClick);
  SelectableFields(RegisterComponent<Toggle>())
      .Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged);
  // The hook passes the loaded value back through the slider's own setter instead of repeating its
  // rules here. It uses the variant without notification so that loading a scene does not set off
  // onValueChanged.
  SelectableFields(RegisterComponent<Slider>())
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("direction", &Slider::direction)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Validate([](Slider& s, Validation&) { s.SetValueWithoutNotify(s.value); });
  // Exposes each pointer and drag event as a separate field, so a scene can attach calls to just
  // the ones it needs.
  RegisterComponent<EventTrigger>()
      .Field("onPointerEnter", &EventTrigger::onPointerEnter)
      .Field("onPointerExit", &EventTrigger::onPointerExit)
      .Field("onPointerDown", &EventTrigger::onPointerDown)
      .Field("onPointerUp", &EventTrigger::onPointerUp)
      .Field("onPointerClick", &EventTrigger::onPointerClick)
      .Field("onBeginDrag", &EventTrigger::onBeginDrag)
      .Field("onDrag", &EventTrigger::onDrag)
      .Field("onEndDrag", &EventTrigger::onEndDrag);
  // Only the link to the text is set from a scene. The click count, slider value and toggle state
  // are left out and begin at their defaults.
  RegisterComponent<UiSampleStatus>().Field("status", &UiSampleStatus::status);
  // Has no fields: naming the type in a scene is enough, because its Awake builds the whole sample
  // canvas.
  RegisterComponent<UiSampleBuilder>();
}

}  // namespace rf
