/*
 * Checks run-time type information for components. A class lists its properties, events and
 * published methods through TClassBuilder inside StaticClassInfo. Free functions such as
 * GetPropInfo, SetOrdProp, SetPropFromText and SetMethodProp then find them by name, regardless of
 * case, and call the registered getters and setters. TSample holds one property of each kind and
 * counts setter calls, which shows that writes go through the setters. Further cases cover errors
 * for misuse, enum and set texts, class chains, and classes whose metadata refer to each other.
 */
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "GuiTestKit.h"

namespace krv {
namespace {

enum TDemoStyle : uint8_t { dsFirst, dsSecond, dsThird };

const TTypeInfo& TypeInfoDemoStyle() {
    // A function-local static builds the type on first use, so StaticClassInfo can use it whatever
    // the order of static initialisation.
    static const TTypeInfo t = MakeEnumType("TDemoStyle", {"dsFirst", "dsSecond", "dsThird"});
    return t;
}

// One property of every kind, with setters that count calls (a set by name is a code assignment).
class TSample : public TComponent {
    KRV_CLASS(TSample)
    explicit TSample(TComponent* owner) : TComponent(owner) {}
    int Count() const { return count_; }
    void SetCount(int v) { count_ = v; ++sets; }
    TDemoStyle Style() const { return style_; }
    void SetStyle(TDemoStyle v) { style_ = v; }
    TFontStyles Styles() const { return styles_; }
    void SetStyles(TFontStyles v) { styles_ = v; }
    double Ratio() const { return ratio_; }
    void SetRatio(double v) { ratio_ = v; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    const std::u16string& Wide() const { return wide_; }
    void SetWide(const std::u16string& v) { wide_ = v; }
    char Sep() const { return sep_; }
    void SetSep(char v) { sep_ = v; }
    bool Flag() const { return flag_; }
    void SetFlag(bool v) { flag_ = v; }
    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v; }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor v) { cursor_ = v; }
    // Returns the embedded font itself, so property writes on it change this sample's font.
    TFont* Font() const { return const_cast<TFont*>(&font_); }
    // Registered without a setter, so it can be read by name but not written.
    int Fixed() const { return 7; }
    void Go(TObject* sender) { lastSender = sender; }
    // Its key and shift parameters make it unfit for a sender-only call or for OnGo.
    void Keyed(TObject*, Word& key, TShiftState) { key = 0; }

    TNotifyEvent OnGo;
    TKeyEvent OnKey;
    // Records the sender of the last Go call.
    TObject* lastSender = nullptr;
    // Only SetCount increments this, so a write by name that bypassed the setter would leave it at
    // zero.
    int sets = 0;

private:
    int count_ = 0;
    TDemoStyle style_ = dsFirst;
    TFontStyles styles_;
    double ratio_ = 0;
    std::string caption_;
    std::u16string wide_;
    char sep_ = '/';
    bool flag_ = false;
    TColor color_ = clBtnFace;
    TCursor cursor_ = crDefault;
    TFont font_;
};

const TClassInfo& TSample::StaticClassInfo() {
    using S = TSample;
    // Each entry records a name, a getter and, where given, a setter. Color and Cursor also get a
    // type info whose identifiers, such as clRed or crHandPoint, are accepted when text is parsed.
    static const TClassInfo info = TClassBuilder<S>("TSample", TComponent::StaticClassInfo())
                                       .Creatable()
                                       .Int("Count", &S::Count, &S::SetCount)
                                       .Enum("Style", TypeInfoDemoStyle(), &S::Style, &S::SetStyle)
                                       .Set("Styles", TypeInfoFontStyles(), &S::Styles, &S::SetStyles)
                                       .Float("Ratio", &S::Ratio, &S::SetRatio)
                                       .Str("Caption", &S::Caption, &S::SetCaption)
                                       .WStr("Wide", &S::Wide, &S::SetWide)
                                       .Char("Sep", &S::Sep, &S::SetSep)
                                       .Bool("Flag", &S::Flag, &S::SetFlag)
                                       .Int("Color", &S::Color, &S::SetColor, TypeInfoColor())
                                       .Int("Cursor", &S::Cursor, &S::SetCursor, TypeInfoCursor())
                                       .Object("Font", &S::Font)
                                       .Int("Fixed", &S::Fixed)
                                       .Event("OnGo", &S::OnGo)
                                       .Event("OnKey", &S::OnKey)
                                       .Method("Go", &S::Go)
                                       .Method("Keyed", &S::Keyed)
                                       .Build();
    return info;
}

class TypInfoTest : public ::testing::Test {
protected:
    void TearDown() override { sample->Free(); }
    // Created without an owner, so TearDown frees it.
    TSample* sample = Create<TSample>(nullptr);
};

TEST_F(TypInfoTest, PropertiesKnowTheirKindAndDeclaredType) {
    struct Case {
        const char* name;
        TTypeKind kind;
        const char* typeName;
    };
    // Names match regardless of case. Flag has the enumeration kind with type Boolean, Color keeps
    // its declared name TColor although its kind is integer, and Name comes from TComponent's
    // metadata.
    for (const Case& c : {Case{"count", tkInteger, "Integer"}, Case{"STYLE", tkEnumeration, "TDemoStyle"},
                          Case{"Styles", tkSet, "TFontStyles"}, Case{"Ratio", tkFloat, "Double"},
                          Case{"Caption", tkString, "string"}, Case{"Wide", tkWString, "WideString"},
                          Case{"Sep", tkChar, "Char"}, Case{"Flag", tkEnumeration, "Boolean"},
                          Case{"Color", tkInteger, "TColor"}, Case{"Font", tkClass, "TFont"},
                          Case{"OnGo", tkMethod, "TNotifyEvent"}, Case{"OnKey", tkMethod, "TKeyEvent"},
                          Case{"Name", tkString, "string"}}) {
        const TPropInfo* prop = GetPropInfo(sample, c.name);
        ASSERT_NE(prop, nullptr) << c.name;
        EXPECT_EQ(prop->Kind(), c.kind) << c.name;
        EXPECT_EQ(prop->TypeName(), c.typeName) << c.name;
    }
    EXPECT_FALSE(IsPublishedProp(sample, "Missing"));
    // A null object has no published properties, and asking reports false rather than failing.
    EXPECT_FALSE(IsPublishedProp(nullptr, "Count"));
}

TEST_F(TypInfoTest, GetAndSetByNameGoThroughTheSetters) {
    SetOrdProp(sample, "count", 42);
    EXPECT_EQ(sample->Count(), 42);
    // Exactly one setter call proves the value went through SetCount.
    EXPECT_EQ(sample->sets, 1);
    // Enum text is trimmed and matched regardless of case, and it reads back in its declared
    // spelling.
    SetEnumProp(sample, "Style", " DSTHIRD ");
    EXPECT_EQ(GetEnumProp(sample, "style"), "dsThird");
    SetSetProp(sample, "Styles", "[fsBold, fsUnderline]");
    // Set text may carry blanks after commas; it reads back without them.
    EXPECT_EQ(GetSetProp(sample, "Styles"), "[fsBold,fsUnderline]");
    SetStrProp(sample, "Caption", "条件");
    EXPECT_EQ(GetStrProp(sample, "caption"), "条件");
    SetWideStrProp(sample, "Wide", u"宽");
    EXPECT_EQ(GetStrProp(sample, "Wide"), "宽");  // narrowed with the system code page
    SetFloatProp(sample, "Ratio", 2.5);
    EXPECT_DOUBLE_EQ(GetFloatProp(sample, "Ratio"), 2.5);
    SetOrdProp(sample, "Sep", 0xB6);  // a GB lead byte stays positive as an ordinal
    EXPECT_EQ(GetOrdProp(sample, "Sep"), 0xB6);

    auto* font = dynamic_cast<TFont*>(GetObjectProp(sample, "Font"));
    ASSERT_NE(font, nullptr);
    SetStrProp(font, "Name", "Tahoma");
    // 134 equals GB2312_CHARSET, so the charset can be set as a plain ordinal.
    SetOrdProp(font, "Charset", 134);
    EXPECT_EQ(sample->Font()->Name(), "Tahoma");
    EXPECT_EQ(sample->Font()->Charset(), GB2312_CHARSET);

    EXPECT_EQ(GetPropValue(sample, "Flag"), Variant(false));
    SetPropValue(sample, "Flag", Variant(true));
    EXPECT_TRUE(sample->Flag());
    SetPropValue(sample, "Style", Variant("dsSecond"));
    EXPECT_EQ(GetPropValue(sample, "Style"), Variant("dsSecond"));
    // With false as the last argument, the enumeration comes back as its ordinal, 1 for dsSecond,
    // instead of its name.
    EXPECT_EQ(GetPropValue(sample, "Style", false), Variant(int64_t(1)));
}

TEST_F(TypInfoTest, MisuseRaisesCatchableErrors) {
    // An unknown name or a write to the read-only Fixed raises EPropertyError. A kind mismatch, an
    // unknown enum or set element, or an object read as a Variant raises EPropertyConvertError.
    EXPECT_THROW(GetOrdProp(sample, "Nope"), EPropertyError);
    EXPECT_THROW(GetOrdProp(sample, "Caption"), EPropertyConvertError);
    EXPECT_THROW(GetStrProp(sample, "Count"), EPropertyConvertError);
    EXPECT_THROW(SetOrdProp(sample, "Fixed", 1), EPropertyError);
    EXPECT_THROW(SetEnumProp(sample, "Style", "dsFourth"), EPropertyConvertError);
    EXPECT_THROW(SetSetProp(sample, "Styles", "[fsBold,fsHuge]"), EPropertyConvertError);
    EXPECT_THROW(GetPropValue(sample, "Font"), EPropertyConvertError);
    // A handler of another event type is refused.
    TMethod keyed = MethodAddress(sample, "Keyed");
    EXPECT_THROW(SetMethodProp(sample, "OnGo", keyed), EPropertyConvertError);
}

TEST_F(TypInfoTest, SetFromTextAsAFormDescriptionWritesIt) {
    struct Case {
        const char* prop;
        const char* text;
        int64_t expected;
    };
    // Text is taken as a form description writes it: colour and cursor identifiers, "$"
    // hexadecimal, decimal numbers, enum names in any case and TRUE for booleans. A single set
    // element without brackets gives its bits, 2 for fsItalic, and a char is written literally or
    // as "#" with its decimal code, so #59 gives ';'.
    for (const Case& c : {Case{"Color", "clRed", clRed}, Case{"Color", " clBtnFace ", clBtnFace},
                          Case{"Color", "$AFFFFF", 0xAFFFFF}, Case{"Color", "$80000005", clWindow},
                          Case{"Color", "255", 255}, Case{"Cursor", "crHandPoint", crHandPoint},
                          Case{"Count", "-12", -12}, Case{"Style", "dssecond", dsSecond},
                          Case{"Flag", "TRUE", 1}, Case{"Styles", "fsItalic", 2}, Case{"Sep", "-", '-'},
                          Case{"Sep", "#59", ';'}}) {
        SetPropFromText(sample, c.prop, c.text);
        EXPECT_EQ(GetOrdProp(sample, c.prop), c.expected) << c.prop << " " << c.text;
    }
    SetPropFromText(sample, "Ratio", " 1.25 ");
    EXPECT_DOUBLE_EQ(sample->Ratio(), 1.25);
    SetPropFromText(sample->Font(), "Charset", "134");
    EXPECT_EQ(sample->Font()->Charset(), 134);

    // Unknown identifiers, trailing letters, a bare "$", two characters for a char, a comma as
    // decimal point and any text for an object property all throw.
    for (const Case& bad : {Case{"Color", "clNoSuch", 0}, Case{"Count", "12a", 0}, Case{"Count", "$", 0},
                            Case{"Style", "dsNone", 0}, Case{"Sep", "ab", 0}, Case{"Ratio", "1,5", 0},
                            Case{"Font", "x", 0}}) {
        EXPECT_THROW(SetPropFromText(sample, bad.prop, bad.text), Exception) << bad.prop << " " << bad.text;
    }
}

TEST_F(TypInfoTest, EnumNamesAndValues) {
    EXPECT_EQ(GetEnumName(TypeInfoBoolean(), 1), "True");
    EXPECT_EQ(GetEnumName(TypeInfoBoolean(), 0), "False");
    // An ordinal past the last name gives an empty string, and an unknown name gives -1, instead
    // of throwing.
    EXPECT_EQ(GetEnumName(TypeInfoDemoStyle(), 3), "");
    EXPECT_EQ(GetEnumValue(TypeInfoBoolean(), "true"), 1);
    EXPECT_EQ(GetEnumValue(TypeInfoDemoStyle(), "dsMissing"), -1);
    EXPECT_EQ(SetToString(TypeInfoFontStyles(), TFontStyles{fsBold}.Bits()), "[fsBold]");
    // Empty brackets give the empty set, 0.
    EXPECT_EQ(StringToSet(TypeInfoFontStyles(), "[]"), 0);
}

TEST_F(TypInfoTest, HandlersAndPublishedMethodsByName) {
    // Method lookup ignores case, and the result binds Go to sample, as the Data check below
    // shows.
    TMethod go = MethodAddress(sample, "go");
    ASSERT_TRUE(go.Assigned());
    SetMethodProp(sample, "OnGo", go);
    // Firing the event runs sample->Go with the font as sender.
    sample->OnGo(sample->Font());
    EXPECT_EQ(sample->lastSender, sample->Font());
    EXPECT_TRUE(GetMethodProp(sample, "OnGo") == go);
    EXPECT_EQ(GetMethodProp(sample, "OnGo").Data(), sample);

    // An empty TMethod clears the handler.
    SetMethodProp(sample, "OnGo", TMethod());
    EXPECT_FALSE(sample->OnGo.Assigned());
    EXPECT_FALSE(GetMethodProp(nullptr, "OnGo").Assigned());
    SetMethodProp(nullptr, "OnGo", go);  // no object: nothing happens

    // Go runs with a null sender, so lastSender is overwritten with nullptr.
    EXPECT_TRUE(CallPublishedMethod(sample, "GO", nullptr));
    EXPECT_EQ(sample->lastSender, nullptr);
    EXPECT_FALSE(CallPublishedMethod(sample, "Keyed", nullptr));  // not a sender-only method
    EXPECT_FALSE(CallPublishedMethod(sample, "Missing", nullptr));
    EXPECT_FALSE(MethodAddress(sample, "Missing").Assigned());
}

TEST(ClassChainTest, FromTheBaseUpToButExcludingTheStop) {
    const TClassInfo& cls = testkit::TKitForm::StaticClassInfo();
    // The chain runs from TObject up to the class itself and stops before the named ancestor; with
    // an unknown stop name it covers every class.
    EXPECT_EQ(GetClassChain(cls, "TForm"), (std::vector<std::string>{"TKitForm"}));
    auto all = GetClassChain(cls, "TNoSuchAncestor");
    EXPECT_EQ(all.front(), "TObject");
    EXPECT_EQ(all.back(), "TKitForm");
    EXPECT_TRUE(cls.InheritsFrom(TCustomForm::StaticClassInfo()));
    // InheritsFrom also takes a class name, matched regardless of case.
    EXPECT_TRUE(cls.InheritsFrom("twincontrol"));
    EXPECT_FALSE(TForm::StaticClassInfo().InheritsFrom(cls));
}

// Classes whose metadata refer to each other and to themselves: neither may need the other's
// finished metadata while its own is being built.
class TRing;
class TLink : public TComponent {
    KRV_CLASS(TLink)
    explicit TLink(TComponent* owner) : TComponent(owner) {}
    TRing* Ring() const { return ring; }
    TRing* ring = nullptr;
};
class TRing : public TComponent {
    KRV_CLASS(TRing)
    explicit TRing(TComponent* owner) : TComponent(owner) {}
    TLink* First() const { return first; }
    TRing* Next() const { return next; }
    TLink* first = nullptr;
    TRing* next = nullptr;
};

const TClassInfo& TLink::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TLink>("TLink", TComponent::StaticClassInfo()).Object("Ring", &TLink::Ring).Build();
    return info;
}

const TClassInfo& TRing::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TRing>("TRing", TComponent::StaticClassInfo())
                                       .Object("First", &TRing::First)
                                       .Object("Next", &TRing::Next)
                                       .Build();
    return info;
}

TEST(ClassCycleTest, ClassesReferringToEachOtherAreLookedUpByName) {
    // Stack objects with no owner; ring.next points back to ring itself to give a self-reference.
    TRing ring(nullptr);
    TLink link(nullptr);
    ring.first = &link;
    ring.next = &ring;
    link.ring = &ring;

    const TPropInfo* first = GetPropInfo(&ring, "First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TypeName(), "TLink");
    // The class type behind First is the very object that TLink::StaticClassInfo returns, not a
    // copy.
    EXPECT_EQ(first->type->classType.get(), &TLink::StaticClassInfo());
    const TPropInfo* back = first->type->classType->FindProp("Ring");
    ASSERT_NE(back, nullptr);
    // Following Ring back from TLink's metadata reaches TRing's own metadata, closing the cycle.
    EXPECT_EQ(back->type->classType.get(), &TRing::StaticClassInfo());
    EXPECT_EQ(GetPropInfo(&ring, "Next")->type->classType.get(), &TRing::StaticClassInfo());
    // Reading by name through both objects leads back to ring itself.
    EXPECT_EQ(GetObjectProp(GetObjectProp(&ring, "First"), "Ring"), &ring);
}

}  // namespace
}  // namespace krv
