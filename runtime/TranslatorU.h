// Binding of the conversion library that turns GB text into BIG5 text and back.
#pragma once

#include <string>

#include "libs/interfaces/Krlanguage.h"
#include "platform/DynLib.h"

namespace krv {

class TTranslator {
public:
    // Loads the library and binds its entry points. Raises Exception "Load Library %s Error!"
    // when the library cannot be loaded and "Get Library Procedure Address Error!" when one of the
    // two conversions is missing.
    TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // Text returned unchanged when the entry point is absent; empty text stays empty.
    std::string Big5ToGb(const std::string& s) const;
    std::string GbToBig5(const std::string& s) const;

    // The library's name as the module loads it; tests point it elsewhere.
    static const std::string& LibraryName();
    static void SetLibraryName(const std::string& name);

private:
    void LoadLib();
    static std::string Call(KrTextConversion convert, const std::string& s);

    TDynLib library_;
    KrTextConversion gbToBig5_ = nullptr;
    KrTextConversion big5ToGb_ = nullptr;
    KrTextConversion getBig5Data_ = nullptr;
    KrTextConversion getGbData_ = nullptr;
    KrSaveOrderProc* saveOrder_ = nullptr;
};

}  // namespace krv
