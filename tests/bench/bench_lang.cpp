// A message lookup in a language package of about 1 MB, as the forms ask for their texts: against
// the least any lookup must do, a query on a document parsed beforehand.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/XmlDom.h"
#include "runtime/LangCommon.h"

namespace {

namespace fs = std::filesystem;

// An installation whose package TfrmBench holds a message and a component element per number,
// with the registry key and client settings naming it.
class Installation {
public:
    Installation() : home_(fs::temp_directory_path() / ("krvbenchlang_" + std::to_string(::getpid()))) {
        fs::create_directories(home_ / "MultiLanguage" / "CHS");
        std::ofstream out(Package(), std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<TfrmBench Caption=\"自动摊提折旧作业\">\n";
        for (messages_ = 0; out.tellp() < 1024 * 1024; ++messages_) {
            out << "  <btn" << messages_ << " Caption=\"按钮" << messages_ << "\" Hint=\"提示 " << messages_ << "\"/>\n";
            out << "  <sMsg" << messages_ << " Msg=\"第 " << messages_ << " 条讯息: 处理完毕!\"/>\n";
        }
        out << "</TfrmBench>\n";
        out.close();
        std::ofstream((home_ / "registry.reg").string(), std::ios::binary)
            << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n\"ClientPath\"=\""
            << home_.string() << "\"\r\n";
        std::ofstream((home_ / "CorvantisC.ini").string(), std::ios::binary)
            << "[CodePage]\r\nUICodePage=936\r\n[Server Information]\r\nComputerName=127.0.0.1\r\n";
        krv::SetRegistryFilePath((home_ / "registry.reg").string());
        // As installed files are: older than the slack of file time stamps.
        const timespec pause{3, 200000000};
        nanosleep(&pause, nullptr);
    }
    ~Installation() { fs::remove_all(home_); }
    std::string Home() const { return home_.string() + "/"; }
    std::string Package() const { return (home_ / "MultiLanguage" / "CHS" / "TfrmBench.Lng").string(); }
    // The worst case for a query: the last message of the document.
    std::string LastMessage() const { return "sMsg" + std::to_string(messages_ - 1); }

private:
    fs::path home_;
    int messages_ = 0;
};

const Installation& TheInstallation() {
    static const Installation installation;
    return installation;
}

void Counters(benchmark::State& state) {
    state.counters["package_bytes"] = double(fs::file_size(TheInstallation().Package()));
}

// Settings as the client settings object reads them: the registry key and CorvantisC.ini.
void ReadLangMessageInstalled(benchmark::State& state) {
    const std::string last = TheInstallation().LastMessage();
    for (auto _ : state) benchmark::DoNotOptimize(krv::ReadLangMessage(false, "TfrmBench", last, "default"));
    Counters(state);
}
BENCHMARK(ReadLangMessageInstalled)->Unit(benchmark::kMillisecond);

// Settings handed in, so that only the package is measured.
void ReadLangMessageGivenSettings(benchmark::State& state) {
    krv::TLangSettings settings;
    settings.HomeFolder = TheInstallation().Home();
    krv::SetLangSettingsReader([settings](krv::TDesignType) { return settings; });
    const std::string last = TheInstallation().LastMessage();
    for (auto _ : state) benchmark::DoNotOptimize(krv::ReadLangMessage(false, "TfrmBench", last, "default"));
    krv::SetLangSettingsReader(nullptr);
    Counters(state);
}
BENCHMARK(ReadLangMessageGivenSettings)->Unit(benchmark::kMillisecond);

// The reference: the document parsed once beforehand, queried per message.
void ReferenceParsedDocumentKept(benchmark::State& state) {
    krv::XmlDocument document;
    document.Load(TheInstallation().Package());
    const std::string query = krv::Format("//%s/@%s", {TheInstallation().LastMessage(), "Msg"});
    for (auto _ : state) benchmark::DoNotOptimize(document.DocumentElement().SelectSingleNode(query).TextA());
    Counters(state);
}
BENCHMARK(ReferenceParsedDocumentKept)->Unit(benchmark::kMillisecond);

// What a lookup costs once after the package changed: the file read, parsed and indexed.
void ParseAndIndexPackage(benchmark::State& state) {
    for (auto _ : state) {
        krv::XmlDocument document;
        document.Load(TheInstallation().Package());
        benchmark::DoNotOptimize(std::make_shared<const krv::TLangPackage>(std::move(document)));
    }
    Counters(state);
}
BENCHMARK(ParseAndIndexPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
