/*
 * Keeps a process-wide, mutex-guarded table of named object factories and of loaded server
 * libraries, and creates objects by class name from it. CreateComObject first looks for a factory
 * registered in this process, with names compared upper-cased. Only when there is none does it
 * read the class's server library from the registry, load that library once and call its creation
 * export. Every failure on either path surfaces as an EOleSysError whose message names the class
 * and the reason, and factories and creation exports run without the lock held.
 */
#include "platform/ComObj.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/DynLib.h"
#include "platform/Registry.h"

namespace krv {

namespace {

// Every access to either map in this file happens with lock held.
struct FactoryTable {
    std::mutex lock;
    std::map<std::string, TComObjectFactory> factories;  // key: upper-cased class name
    // Lets a later creation reuse a module already loaded for that library name; entries are never
    // removed.
    std::map<std::string, HMODULE> serverLibraries;      // key: library name as registered
};

// Reached from static registrations of other libraries, so built on first use.
FactoryTable& Table() {
    static FactoryTable table;
    return table;
}

// Returns a copy of the factory, or an empty function for an unknown name, so the caller runs it
// after the lock is released; a factory that registers or creates objects itself would otherwise
// block on the non-recursive std::mutex.
TComObjectFactory FindFactory(const std::string& className) {
    FactoryTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto it = table.factories.find(UpperCase(className));
    return it == table.factories.end() ? TComObjectFactory() : it->second;
}

[[noreturn]] void RaiseCreationError(const std::string& className, const std::string& reason) {
    throw EOleSysError("Cannot create object \"" + className + "\": " + reason);
}

// The registry names the in-process server library of a class; "" when it names none.
std::string RegisteredServerLibrary(const std::string& className) {
    TRegistry registry(RegRoot::ClassesRoot);
    // A class without an InprocServer32 key counts as unregistered, the same as a key with an
    // empty value.
    if (!registry.OpenKeyReadOnly(className + "\\InprocServer32")) return {};
    try {
        return Trim(registry.ReadString(""));
    } catch (const ERegistryException&) {
        return {};
    }
}

// A server library stays loaded once loaded: the objects it made run its code. It is loaded
// without the table's lock held, because its start-up may register factories of its own.
HMODULE LoadServerLibrary(const std::string& className, const std::string& library) {
    FactoryTable& table = Table();
    {
        std::lock_guard guard(table.lock);
        const auto loaded = table.serverLibraries.find(library);
        if (loaded != table.serverLibraries.end()) return loaded->second;
    }
    HMODULE module = LoadLibrary(library);
    if (!module)
        RaiseCreationError(className, "cannot load library " + library + " (" + LastLibraryError() + ")");
    std::lock_guard guard(table.lock);
    table.serverLibraries.emplace(library, module);
    return module;
}

DispatchPtr CreateFromServerLibrary(const std::string& className, const std::string& library) {
    HMODULE module = LoadServerLibrary(className, library);
    // The export is looked up on every creation; a library without it still stays loaded and in
    // the table.
    auto* create = reinterpret_cast<TCreateObjectProc*>(GetProcAddress(module, kCreateObjectExport));
    if (!create)
        RaiseCreationError(className, "library " + library + " has no export " + kCreateObjectExport);
    DispatchPtr object;
    bool served = false;
    try {
        // The library answers false for a class it does not serve, and any std::exception it
        // throws is rethrown as EOleSysError carrying its message.
        served = create(className.c_str(), &object);
    } catch (const std::exception& e) {
        RaiseCreationError(className, e.what());
    }
    // A true answer that leaves the pointer empty is treated the same as not served.
    if (!served || !object)
        RaiseCreationError(className, "library " + library + " does not serve this class");
    return object;
}

DispatchPtr CreateFromFactory(const std::string& className, const TComObjectFactory& factory) {
    DispatchPtr object;
    try {
        object = factory();
    } catch (const std::exception& e) {
        RaiseCreationError(className, e.what());
    }
    if (!object) RaiseCreationError(className, "the factory gave no object");
    return object;
}

}  // namespace

void RegisterComObjectFactory(const std::string& className, TComObjectFactory factory) {
    FactoryTable& table = Table();
    std::lock_guard guard(table.lock);
    // Assignment replaces a factory stored under the same name in any letter case, e.g. "my.class"
    // replaces "My.Class".
    table.factories[UpperCase(className)] = std::move(factory);
}

void UnregisterComObjectFactory(const std::string& className) {
    FactoryTable& table = Table();
    std::lock_guard guard(table.lock);
    table.factories.erase(UpperCase(className));
}

bool IsComObjectFactoryRegistered(const std::string& className) {
    return static_cast<bool>(FindFactory(className));
}

TComObjectRegistration::TComObjectRegistration(std::string className, TComObjectFactory factory)
    : className_(std::move(className)) {
    RegisterComObjectFactory(className_, std::move(factory));
}

// Removes whatever factory is registered under the name at that moment, including one registered
// later under the same name.
TComObjectRegistration::~TComObjectRegistration() { UnregisterComObjectFactory(className_); }

DispatchPtr CreateComObject(const std::string& className) {
    // Blank or whitespace-only names fail before any lookup, so the registry is never opened with
    // an empty class key.
    if (Trim(className).empty()) RaiseCreationError(className, "no class name given");
    // A factory registered in the process wins over a registry entry for the same name.
    if (const TComObjectFactory factory = FindFactory(className))
        return CreateFromFactory(className, factory);
    const std::string library = RegisteredServerLibrary(className);
    if (library.empty()) RaiseCreationError(className, "class not registered");
    return CreateFromServerLibrary(className, library);
}

Variant CreateOleObject(const std::string& className) { return Variant(CreateComObject(className)); }

}  // namespace krv
