// Peers a job form talks to, scripted and recording: the host's services with their counter and
// validator, an application server object, and an installation whose client settings name the
// server's address. Both the form tests and the library tests use them, so they rest on the
// platform alone.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/Variant.h"

namespace krv::testing {

// A value as one line of text, arrays in brackets, so that calls can be compared as texts.
inline std::string Describe(const Variant& value) {
    if (!VarIsArray(value)) return value.IsEmpty() ? "<empty>" : VarToStr(value);
    std::string text = "[";
    for (const Variant& element : value.Elements()) text += (text.size() > 1 ? "," : "") + Describe(element);
    return text + "]";
}

// Calls in the order they arrived, from any thread.
class CallLog {
public:
    void Add(const std::string& object, const std::string& method, const std::vector<Variant>& args) {
        std::string line = object + "." + method + "(";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + Describe(args[i]);
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line + ")");
    }
    std::vector<std::string> Lines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A method that logs its call and answers.
inline void Script(DispatchObject& object, const std::string& objectName, const std::string& method,
                   std::shared_ptr<CallLog> log, DispatchObject::Method answer) {
    object.RegisterMethod(method, [=](std::vector<Variant>& args) {
        log->Add(objectName, method, args);
        return answer(args);
    });
}

// The host: message texts "<type><id>: %s", product number 7, company "演示公司", and the program
// master row of ZPNR42 ("自动摊提折旧作业", log wanted).
inline DispatchPtr MakeScriptedHost(std::shared_ptr<CallLog> log) {
    auto counter = std::make_shared<DispatchObject>();
    Script(*counter, "Counter", "GetSysInfo", log, [](std::vector<Variant>&) {
        Variant settings = VarArrayCreate(0, 1, 0, 1);
        settings.At(0, 0) = "KRV002";
        settings.At(1, 0) = "演示公司";
        settings.At(0, 1) = "Sys001";
        settings.At(1, 1) = "2";
        return settings;
    });
    auto validator = std::make_shared<DispatchObject>();
    Script(*validator, "Validator", "CheckValue", log, [](std::vector<Variant>& args) {
        const bool found = VarToStr(args.at(0)) == "ADMMB" && Describe(args.at(3)) == "[ZPNR42]";
        if (found) args.at(4) = VarArrayOf({"自动摊提折旧作业", "", "", "", "Y"});
        return Variant(found);
    });
    auto host = std::make_shared<DispatchObject>();
    Script(*host, "Host", "GetMessage", log, [](std::vector<Variant>& args) {
        return Variant(VarToStr(args.at(0)) + VarToStr(args.at(1)) + ": %s");
    });
    Script(*host, "Host", "ProductID", log, [](std::vector<Variant>&) { return Variant(7); });
    Script(*host, "Host", "Com_Counter", log, [counter](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
    Script(*host, "Host", "Com_Validator", log,
           [validator](std::vector<Variant>&) { return Variant(DispatchPtr(validator)); });
    return host;
}

// The application server: LoadTable answers through its by-reference argument, GetPower with a
// rights array.
inline DispatchPtr MakeScriptedServer(std::shared_ptr<CallLog> log) {
    auto server = std::make_shared<DispatchObject>();
    Script(*server, "Server", "LoadTable", log, [](std::vector<Variant>& args) {
        args.at(0) = VarArrayOf({"loaded", VarToStr(args.at(0)[1])});
        return Variant();
    });
    Script(*server, "Server", "GetPower", log,
           [](std::vector<Variant>&) { return VarArrayOf({"YYYYYYYY", "", 0, 0, 0, 0}); });
    return server;
}

// Client settings in `folder` that name one application server, with further client settings (ini
// lines) when given; the path of the registry file that points at them.
inline std::string WriteClientSettings(const std::string& folder, const std::string& address, int port,
                                       const std::string& moreSettings = "") {
    const std::string registry = folder + "/registry.reg";
    std::ofstream(registry) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KRV\\Corvantis]\r\n"
                            << "\"ClientPath\"=\"" << folder << "/\"\r\n";
    std::ofstream(folder + "/CorvantisC.ini")
        << "[Server Information]\r\nComputerName=" << address << "\r\nServerPort=" << port << "\r\n"
        << moreSettings;
    return registry;
}

// An installation in a temporary folder whose client settings name one application server, with
// further client settings (ini lines) when given.
class Installation {
public:
    Installation(const std::string& address, int port, const std::string& moreSettings = "") {
        std::string pattern = (std::filesystem::temp_directory_path() / "krv-install-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::string registry = WriteClientSettings(folder_.string(), address, port, moreSettings);
        previous_ = RegistryFilePath();
        SetRegistryFilePath(registry);
    }
    ~Installation() {
        SetRegistryFilePath(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    std::filesystem::path folder_;
    std::string previous_;
};

}  // namespace krv::testing
