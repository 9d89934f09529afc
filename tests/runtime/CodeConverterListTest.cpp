// Form conversion of lists: a sorted list view converts each item once and re-sorts once, and a
// selection panel's texts, words and rows are converted through its published properties.
#include <gtest/gtest.h>

#include <algorithm>

#include "LangFixtures.h"
#include "controls/SelectPnl.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "runtime/CodeConverter.h"

namespace krv {
namespace {

using test::kBig5Houtai;
using test::kBig5Zhijie;
using test::ScopedLangSettings;
using test::SettingsFor;

// Each test gets a new form, which TearDown frees. Members initialize in declaration order, so the
// code page 950 settings are in place before the converter and the translator are constructed.
struct ConvertListTest : ::testing::Test {
    void SetUp() override { form = Create<TForm>(nullptr); }
    void TearDown() override { form->Free(); }
    template <class T>
    T* Make() {
        // Create<T>(form) makes the form the owner and SetParent places the control on it, so the
        // control is part of the form that ConvertForm is given.
        T* control = Create<T>(form);
        control->SetParent(form);
        return control;
    }
    ScopedLangSettings settings{SettingsFor("950")};
    TCodeConverter converter{nullptr};
    TTranslator translator;
    TForm* form = nullptr;
};

TEST_F(ConvertListTest, SortedListViewConvertsEachItemOnceAndSortsOnce) {
    auto* view = Make<TListView>();
    view->Columns()->Add()->SetCaption("名称");
    view->SetSortType(stText);
    // GB captions are mixed with ASCII ones, so the expected order can only be reached by sorting
    // the converted texts.
    const std::vector<std::string> captions = {"后台", "直接处理", "资产", "折旧", "类别", "作业", "A01", "b"};
    std::vector<std::string> expected;
    for (const std::string& caption : captions) {
        view->Items()->Add()->SetCaption(caption);
        // The expectation is built on its own: each caption is run through the translator and then
        // sorted with the same CompareText that the OnCompare handler uses.
        expected.push_back(translator.GbToBig5(caption));
    }
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    // With eight captions the bound below is 8 * 7 / 2 = 28 compares, the number of distinct pairs
    // among the items.
    int compares = 0;
    view->OnCompare = [&](TObject*, TListItem* a, TListItem* b, intptr_t, int& result) {
        ++compares;
        result = CompareText(a->Caption(), b->Caption());
    };

    converter.ConvertForm(form, true);

    std::vector<std::string> converted;
    for (int i = 0; i < view->Items()->Count(); ++i) converted.push_back(view->Items()->Item(i)->Caption());
    EXPECT_EQ(converted, expected);
    const int n = static_cast<int>(captions.size());
    EXPECT_LE(compares, n * (n - 1) / 2) << "no more than one sort";
}

TEST_F(ConvertListTest, SelectPanelTextsWordsAndRowsAreShownInBig5) {
    auto* panel = Make<TSelectPanel>();
    TStringList hints;
    hints.AddStrings({"后台", "直接处理"});
    panel->SetChildHints(&hints);
    TStringList words;
    words.AddStrings({"直接处理", "后台"});
    panel->SetBeginWords(&words);
    panel->SetHintWord("后台");
    panel->AddRow({"后台", "直接处理"});
    panel->AddRow({"直接处理"});

    converter.ConvertForm(form, false);

    // Every text set above in GB is expected back in its Big5 form, whether it was set as a hint,
    // a word list, the hint word or a row.
    EXPECT_EQ(panel->chkUserChoice()->Hint(), kBig5Houtai);
    EXPECT_EQ(panel->edBegin()->Hint(), kBig5Zhijie);
    EXPECT_EQ(panel->btnBegin()->Hint(), "区间选择-起始信息开窗") << "a hint without an entry stays";
    EXPECT_EQ(panel->BeginWords()->ToVector(), (std::vector<std::string>{kBig5Zhijie, kBig5Houtai}));
    EXPECT_EQ(panel->FinalWords()->Strings(0), translator.GbToBig5("止"));
    EXPECT_EQ(panel->lblBegin()->Caption(), kBig5Zhijie) << "the panel relabels itself";
    EXPECT_EQ(panel->edBegin()->Left(), panel->lblBegin()->Right() + 1) << "and lays itself out again";
    EXPECT_EQ(panel->HintWord(), kBig5Houtai);
    EXPECT_EQ(panel->chkUserChoice()->Caption(), kBig5Houtai);
    EXPECT_EQ(panel->Columns()->Items(1)->Caption(), "Data2");
    // The second row was added with one value and comes back padded with an empty second column.
    EXPECT_EQ(panel->ListBox()->Rows(), (SelectRows{{kBig5Houtai, kBig5Zhijie}, {kBig5Zhijie, ""}}));
    // Converting the texts to Big5 also switches the panel font's charset.
    EXPECT_EQ(panel->Font()->Charset(), CHINESEBIG5_CHARSET);
}

}  // namespace
}  // namespace krv
