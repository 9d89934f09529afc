// Throughput of GB to BIG5 conversion through the conversion library (beside OpenCC converting the
// same text on its own), of short code-page conversions (beside iconv on a handle kept open), and
// of a message lookup in a large language package (read and parsed again for every message, as
// the forms ask for them).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/resource.h>

#include <opencc/SimpleConverter.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/CodePage.h"
#include "runtime/LangCommon.h"
#include "runtime/TranslatorU.h"

namespace {

// The process's peak resident memory so far, in MiB; run one large benchmark per process
// (--benchmark_filter) to read it as that benchmark's peak.
double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A caption-sized text and longer ones, all mixing Chinese and ASCII as the forms and the data do.
const std::string kCaption = "自动摊提折旧作业";
std::string RepeatedText(size_t size) {
    std::string text;
    while (text.size() < size) text += "处理完毕! 折旧年月 2024/12, 资产类别 A01 至 Z99; ";
    return text;
}

// Accounting sentences between runs of GB2312 characters in a fixed pseudo-random order, so that
// both phrase matches and single characters of every row are on the way.
std::string MixedText(size_t size) {
    const char* sentences[] = {
        "人民币叁仟伍佰元整，本月计提折旧后资产净值为负数时不再摊提。",
        "固定资产卡片编号 FA-2024-0001 的累计折旧与会计凭证不符，请核对后重新执行作业。",
        "应收帐款、预付款项及其他应收款的期末余额已转入下一会计期间。",
        "软件开发费用按直线法在五年内摊销；数据库服务器于十二月报废。",
        "后台处理发生错误：无法连接应用服务器，请检查网络设置。"};
    std::string text;
    unsigned seed = 12345;
    size_t next = 0;
    while (text.size() < size) {
        text += sentences[next++ % 5];
        for (int i = 0; i < 40; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned row = 0xB0 + (seed >> 16) % (0xF7 - 0xB0 + 1);
            const unsigned cell = 0xA1 + (seed >> 8) % 94;
            text += static_cast<char>(row);
            text += static_cast<char>(cell);
        }
        text += "\n";
    }
    return text;
}

void GbToBig5(benchmark::State& state, const std::string& text) {
    krv::TTranslator translator;
    for (auto _ : state) benchmark::DoNotOptimize(translator.GbToBig5(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK_CAPTURE(GbToBig5, Caption, kCaption);
BENCHMARK_CAPTURE(GbToBig5, Text64K, RepeatedText(64 * 1024));
BENCHMARK_CAPTURE(GbToBig5, Mixed10M, MixedText(10 << 20))->Unit(benchmark::kMillisecond);

// OpenCC's own Simplified to Taiwan conversion of the same text (already UTF-8, so it does less).
void OpenccS2tw(benchmark::State& state) {
    const std::string gb = MixedText(10 << 20);
    const std::string utf8 = krv::AnsiToUtf8(gb, 936);
    opencc::SimpleConverter converter("s2tw.json");
    for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(utf8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gb.size()));
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(OpenccS2tw)->Unit(benchmark::kMillisecond);

// A short GB text widened, as variant elements and captions are one by one.
const std::string kShort = "固定资产折旧作业";  // 16 bytes

void ShortAnsiToWide(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(krv::AnsiToWide(kShort, 936));
}
BENCHMARK(ShortAnsiToWide);

// The floor: the same conversion on an iconv handle kept open by the caller.
void ShortAnsiToWideKeptHandle(benchmark::State& state) {
    iconv_t handle = iconv_open("UTF-16LE", "CP936");
    for (auto _ : state) {
        std::u16string out(kShort.size(), u'\0');
        char* in = const_cast<char*>(kShort.data());
        size_t inLeft = kShort.size();
        char* dst = reinterpret_cast<char*>(out.data());
        size_t dstLeft = out.size() * 2;
        iconv(handle, &in, &inLeft, &dst, &dstLeft);
        out.resize(out.size() - dstLeft / 2);
        benchmark::DoNotOptimize(out);
    }
    iconv_close(handle);
}
BENCHMARK(ShortAnsiToWideKeptHandle);

// A package of `messages` messages and as many component elements.
class Package {
public:
    explicit Package(int messages) {
        char pattern[] = "/tmp/krvbenchXXXXXX";
        home_ = std::string(mkdtemp(pattern)) + "/";
        std::filesystem::create_directories(home_ + "MultiLanguage/CHS");
        std::ofstream out(home_ + "MultiLanguage/CHS/TfrmBench.Lng", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<TfrmBench Caption=\"自动摊提折旧作业\">\n";
        for (int i = 0; i < messages; ++i) {
            out << "  <btn" << i << " Caption=\"按钮" << i << "\" Hint=\"提示 " << i << "\"/>\n";
            out << "  <sMsg" << i << " Msg=\"第 " << i << " 条讯息: 处理完毕!\"/>\n";
        }
        out << "</TfrmBench>\n";
    }
    ~Package() { std::filesystem::remove_all(home_); }
    const std::string& Home() const { return home_; }

private:
    std::string home_;
};

void ReadLangMessage(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    Package package(messages);
    krv::TLangSettings settings;
    settings.HomeFolder = package.Home();
    krv::SetLangSettingsReader([settings](krv::TDesignType) { return settings; });
    const std::string last = "sMsg" + std::to_string(messages - 1);  // the worst case: found at the end
    for (auto _ : state) benchmark::DoNotOptimize(krv::ReadLangMessage(false, "TfrmBench", last, "default"));
    krv::SetLangSettingsReader(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["package_bytes"] =
        static_cast<double>(std::filesystem::file_size(package.Home() + "MultiLanguage/CHS/TfrmBench.Lng"));
}
BENCHMARK(ReadLangMessage)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
