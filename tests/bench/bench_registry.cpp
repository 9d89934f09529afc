// Reading a value from a registry export of about 200 KB, as the settings objects and the alert
// log do: against the least any reader must do per open, reading the file and finding the key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "runtime/LibStrs.h"

namespace {

namespace fs = std::filesystem;

const char* const kKey = "Software\\KRV\\Corvantis";

std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
    return bytes;
}

// A version 5 export as regedit writes it (UTF-16LE, CR LF) of many application keys, with the
// installation key last.
class Export {
public:
    Export() : folder_(fs::temp_directory_path() / ("krvbenchreg_" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
        for (int i = 0; text.size() * 2 < 200 * 1024; ++i) {
            std::u16string n = krv::AnsiToWide(std::to_string(i));
            text += u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Application\\Component" + n + u"]\r\n"
                    u"\"InstallPath\"=\"C:\\\\Program Files\\\\Vendor\\\\Component" + n + u"\"\r\n"
                    u"\"Version\"=dword:0000002a\r\n\"Flags\"=hex:01,02,03,04\r\n\r\n";
        }
        text += u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n\"ClientPath\"=\"" +
                krv::AnsiToWide(folder_.string()) + u"\"\r\n\"ProfileType\"=\"0\"\r\n";
        std::ofstream(Path(), std::ios::binary) << Utf16Le(text);
        krv::SetRegistryFilePath(Path());
        // As an installed file is: older than the slack of file time stamps, so that its stamp
        // alone tells that it is unchanged.
        const timespec pause{3, 200000000};
        nanosleep(&pause, nullptr);
    }
    ~Export() { fs::remove_all(folder_); }
    std::string Path() const { return (folder_ / "registry.reg").string(); }

private:
    fs::path folder_;
};

const Export& TheExport() {
    static const Export file;
    return file;
}

void OpenKeyAndReadValue(benchmark::State& state) {
    TheExport();
    for (auto _ : state) {
        krv::TRegistry registry;
        benchmark::DoNotOptimize(registry.OpenKeyReadOnly(kKey));
        benchmark::DoNotOptimize(registry.ReadString("ClientPath"));
    }
    state.counters["export_bytes"] = double(fs::file_size(TheExport().Path()));
}
BENCHMARK(OpenKeyAndReadValue)->Unit(benchmark::kMicrosecond);

// The reference: read the whole file and find the key's line in it.
void ReferenceReadAndFind(benchmark::State& state) {
    const std::string needle = Utf16Le(u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]").substr(2);
    for (auto _ : state) {
        std::ifstream in(TheExport().Path(), std::ios::binary);
        std::string bytes(fs::file_size(TheExport().Path()), '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.find(needle));
    }
}
BENCHMARK(ReferenceReadAndFind)->Unit(benchmark::kMicrosecond);

// What an open costs when the file has changed since the last one: read and parsed again (five
// files taken in turn, more than are kept).
void OpenKeyAfterAChange(benchmark::State& state) {
    std::vector<std::string> copies;
    for (int i = 0; i < 5; ++i) {
        copies.push_back(TheExport().Path() + std::to_string(i));
        fs::copy_file(TheExport().Path(), copies.back(), fs::copy_options::overwrite_existing);
    }
    size_t next = 0;
    for (auto _ : state) {
        krv::SetRegistryFilePath(copies[next++ % copies.size()]);
        krv::TRegistry registry;
        benchmark::DoNotOptimize(registry.OpenKeyReadOnly(kKey));
    }
    krv::SetRegistryFilePath(TheExport().Path());
}
BENCHMARK(OpenKeyAfterAChange)->Unit(benchmark::kMicrosecond);

// A file written moments ago cannot be told unchanged by its time stamps: each open compares its
// bytes with those parsed.
void OpenKeyOfAFileJustWritten(benchmark::State& state) {
    const std::string fresh = TheExport().Path() + ".fresh";
    fs::copy_file(TheExport().Path(), fresh, fs::copy_options::overwrite_existing);
    krv::SetRegistryFilePath(fresh);
    for (auto _ : state) {
        krv::TRegistry registry;
        benchmark::DoNotOptimize(registry.OpenKeyReadOnly(kKey));
    }
    krv::SetRegistryFilePath(TheExport().Path());
}
BENCHMARK(OpenKeyOfAFileJustWritten)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// One alert line: the folder comes from the registry, the line is appended to the day's file.
void AlertLogLine(benchmark::State& state) {
    TheExport();
    for (auto _ : state) benchmark::DoNotOptimize(krv::WriteAlertLog("bench", "one line", "D"));
}
BENCHMARK(AlertLogLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
