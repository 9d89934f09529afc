// The reference host's services object, handed to the job controller as HostServices, with its
// counter, validator and lookup services, answered from the company database (see
// server/CompanyDatabase.h): message texts (KRVMSG), system settings (KRVSYS), master rows for the
// validator and the lookup windows (ADMMB, ASTMA, ASTMB, ASTME, CMSMQ, GENES, KRVMA, KRVUSR), phrases
// (KRVPHR) and the counters "SimpleSQL" and "ResultConnectString".
//
// Every value a caller hands over is bound as a parameter. The database name a call carries is
// put before the table names (`name..table`, the connected database when it is the connection's
// own name) and is refused, before any statement is built, unless it is a plain name. The
// "SimpleSQL" counter runs the statement text it is given, so it takes one SELECT only and runs
// it on a read-only connection of its own.
//
// The selection windows stand for a person: a chooser picks from the rows of the table asked for.
// The default chooser answers as a user who takes the first row (single choice, as an array of one
// row) or every row (multiple choice); a table the host does not know gives nothing chosen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Variant.h"

namespace krv {

class THostServices : public DispatchObject {
public:
    // request: the 19-element lookup array; rows: the table's rows (0-based array of rows).
    using Chooser = std::function<Variant(const Variant& request, const Variant& rows)>;
    // [ROC-year flag, "YYYYMMDD", database] -> "YYYYMMDD" or "".
    using DayPicker = std::function<std::string(const Variant& request)>;

    // The company database is opened on the first call that needs it; a connection that cannot
    // be opened fails that call.
    explicit THostServices(const std::string& connectionString);
    THostServices(const THostServices&) = delete;
    THostServices& operator=(const THostServices&) = delete;

    void SetChooser(Chooser chooser);
    void SetDayPicker(DayPicker picker);
    void SetProductID(int productId);
    // The folder whose files GetFileList describes (the server modules' packages); none: "".
    void SetPackageFolder(const std::string& folder);

    // What the module asked for, for a host that reports it and for tests.
    const std::vector<Variant>& HelpCalls() const;
    int ValidatorProductID() const;
    const Variant& ValidatorBaseLimited() const;

    struct Data;

private:
    std::shared_ptr<Data> data_;
    Variant counter_, validator_, lookup_;
};

// The name a stand-alone build of a job form creates its host services by.
inline constexpr const char* kHostServicesClassName = "VantorWorkCenter.Manager";

// Makes CreateOleObject("VantorWorkCenter.Manager") create a new THostServices in this process on
// the company database named by the connection string.
void RegisterHostServices(const std::string& connectionString);

}  // namespace krv
