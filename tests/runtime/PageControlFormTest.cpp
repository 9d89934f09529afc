// A job form's usual make-up, a page control with two sheets holding a list view and a selection
// panel, translated by a language package and converted for a BIG5 interface. Looking up the
// properties of a page control and its sheets by name must work whichever is asked first.
#include <gtest/gtest.h>

#include "LangFixtures.h"
#include "controls/SelectPnl.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "runtime/CodeConverter.h"
#include "runtime/LanguageController.h"

namespace krv {
namespace {

using test::kBig5Houtai;
using test::kBig5Zhijie;

// Every control is created with the form as owner, so the single Free in the destructor releases
// them all. The parent chain is form, page control, sheets, then the list view on the first sheet
// and the panel on the second.
struct PagedForm {
    PagedForm() {
        form = Create<TForm>(nullptr);
        form->SetName("frmPaged");
        pages = Owned<TPageControl>("pgcMain", form);
        first = Owned<TTabSheet>("tsFirst", pages);
        first->SetCaption("直接处理");
        second = Owned<TTabSheet>("tsSecond", pages);
        second->SetCaption("后台");
        view = Owned<TListView>("lvRows", first);
        // The column caption repeats the second sheet's caption, so a conversion must reach
        // collection items as well as sheets; the BIG5 test expects both to become kBig5Houtai.
        view->Columns()->Add()->SetCaption("后台");
        panel = Owned<TSelectPanel>("sp01", second);
        panel->SetHintWord("直接处理");
        // The first sheet is made active here so both tests can check that neither reading a
        // package nor converting moves the active page.
        pages->SetActivePage(first);
    }
    ~PagedForm() { form->Free(); }
    template <class T>
    T* Owned(const char* name, TWinControl* parent) {
        T* c = Create<T>(form);
        c->SetName(name);
        c->SetParent(parent);
        return c;
    }

    TForm* form;
    TPageControl* pages;
    TTabSheet* first;
    TTabSheet* second;
    TListView* view;
    TSelectPanel* panel;
};

TEST(PageControlFormTest, LanguagePackageReachesEveryPart) {
    PagedForm f;
    TLanguageController controller(f.form);
    TStringList lines;
    lines.SetText(
        "<frmPaged><pgcMain ActivePage=\"ignored\"/><tsFirst Caption=\"第一页\"/><tsSecond Caption=\"第二页\"/>"
        "<lvRows Columns_0.Caption=\"列\"/><sp01 HintWord=\"提示\"/></frmPaged>");
    controller.SetPackage(&lines);
    controller.SetActive(true);
    controller.Reader().ReadComponent(f.form);
    EXPECT_EQ(f.first->Caption(), "第一页");
    EXPECT_EQ(f.second->Caption(), "第二页");
    EXPECT_EQ(f.view->Columns()->Items(0)->Caption(), "列");
    EXPECT_EQ(f.panel->HintWord(), "提示");
    EXPECT_EQ(f.pages->ActivePage(), f.first);

    // The property lookups run after the package has been read, asking the page control first and
    // then the sheet.
    const TPropInfo* active = GetPropInfo(f.pages, "ActivePage");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->type->classType.get(), &TTabSheet::StaticClassInfo());
    EXPECT_EQ(GetObjectProp(f.second, "PageControl"), f.pages);
}

TEST(PageControlFormTest, ConvertedForABig5Interface) {
    // The BIG5 settings are created before the converter and the form, so both are built under
    // them.
    test::ScopedLangSettings settings(test::SettingsFor("950"));
    TCodeConverter converter(nullptr);
    PagedForm f;
    converter.ConvertForm(f.form, false);
    EXPECT_EQ(f.first->Caption(), kBig5Zhijie);
    EXPECT_EQ(f.second->Caption(), kBig5Houtai);
    EXPECT_EQ(f.view->Columns()->Items(0)->Caption(), kBig5Houtai);
    EXPECT_EQ(f.panel->HintWord(), kBig5Zhijie);
    EXPECT_EQ(f.pages->ActivePage(), f.first);
}

}  // namespace
}  // namespace krv
