#include "platform/ComObj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"

namespace krv {
namespace {

// Each test gets its own registry file; the previous registry comes back afterwards.
class ComObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep separate processes and tests from sharing a folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("comobj-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // Written at once, so tests without server entries still resolve against this test's own
        // file.
        WriteRegistry("");
    }
    void TearDown() override {
        // Reset before the folder is removed, so the registry path does not point into a deleted
        // folder.
        SetRegistryFilePath("");
        std::filesystem::remove_all(folder_);
    }
    // Registers class -> library for in-process servers.
    void WriteRegistry(const std::string& entries) {
        const auto file = folder_ / "registry.reg";
        std::ofstream(file) << "REGEDIT4\r\n\r\n" << entries;
        SetRegistryFilePath(file.string());
    }
    static std::string ServerEntry(const std::string& className, const std::string& library) {
        return "[HKEY_CLASSES_ROOT\\" + className + "\\InprocServer32]\r\n@=\"" + library + "\"\r\n\r\n";
    }
    static std::string CreationError(const std::string& className) {
        try {
            CreateOleObject(className);
        } catch (const EOleSysError& e) {
            return e.Message();
        }
        // Reached only when creation does not throw; other exception types propagate and fail the
        // test.
        return "(created)";
    }

    std::filesystem::path folder_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ComObjTest, RegisteredFactoryCreatesByNameIgnoringCase) {
    TComObjectRegistration registration("Test.Counter", [] {
        auto object = std::make_shared<DispatchObject>();
        object->RegisterMethod("Answer", [](std::vector<Variant>&) { return Variant(42); });
        return object;
    });
    const Variant first = CreateOleObject("test.COUNTER");
    const Variant second = CreateOleObject("Test.Counter");
    EXPECT_EQ(DispatchCall(first, "Answer").AsInteger(), 42);
    // Pointer comparison checks identity, not equal contents.
    EXPECT_NE(first.AsDispatch(), second.AsDispatch()) << "each creation gives a new object";
}

TEST_F(ComObjTest, UnknownOrUnregisteredNameRaisesNamingTheClass) {
    {
        // The inner scope ends this registration, so the lookups below see the name as
        // unregistered; both lookups also show that names ignore case.
        TComObjectRegistration registration("Test.Gone", [] { return std::make_shared<DispatchObject>(); });
        EXPECT_TRUE(IsComObjectFactoryRegistered("TEST.GONE"));
    }
    EXPECT_FALSE(IsComObjectFactoryRegistered("Test.Gone"));
    // Each message must quote the name exactly as given.
    for (const char* name : {"Test.Gone", "No.Such.Class", ""}) {
        const std::string message = CreationError(name);
        EXPECT_TRUE(Contains(message, std::string("\"") + name + "\"")) << message;
    }
    EXPECT_TRUE(Contains(CreationError("No.Such.Class"), "not registered"));
}

TEST_F(ComObjTest, FailingFactoryRaisesWithItsReason) {
    // A factory returning a null pointer and one that throws are both expected to surface as
    // EOleSysError carrying a reason.
    TComObjectRegistration empty("Test.Empty", [] { return DispatchPtr(); });
    TComObjectRegistration raising("Test.Raising", []() -> DispatchPtr { throw Exception("licence expired"); });
    EXPECT_TRUE(Contains(CreationError("Test.Empty"), "no object"));
    EXPECT_TRUE(Contains(CreationError("Test.Raising"), "licence expired"));
}

TEST_F(ComObjTest, ServerLibraryNamedInTheRegistryCreatesTheObject) {
    WriteRegistry(ServerEntry("ZPNR42S.Class1", "ZPNR42S.dll"));
    const Variant job = CreateOleObject("ZPNR42S.Class1");
    ASSERT_TRUE(job.IsDispatch());
    EXPECT_TRUE(job.AsDispatch()->HasMember("Execute"));
}

TEST_F(ComObjTest, BadServerLibraryEntriesRaiseClearErrors) {
    // Three failure stages: the library does not load, it loads without the KrvCreateObject
    // export, or the export does not serve the class.
    WriteRegistry(ServerEntry("Test.Missing", "NoSuchServer.dll") +
                  ServerEntry("Test.NoExport", "libkrvplatform.so") +
                  ServerEntry("Test.Unserved", "ZPNR42S.dll"));
    EXPECT_TRUE(Contains(CreationError("Test.Missing"), "cannot load library NoSuchServer.dll"));
    EXPECT_TRUE(Contains(CreationError("Test.NoExport"), "no export KrvCreateObject"));
    EXPECT_TRUE(Contains(CreationError("Test.Unserved"), "does not serve"));
}

}  // namespace
}  // namespace krv
