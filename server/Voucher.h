#pragma once
// The voucher of a depreciation document: each line of the document debits its expense account and
// credits its accumulated-depreciation account, both for the asset's department. Lines are grouped
// by account and department, debits first, each side in account then department order, so that
// the voucher balances to the cent and reads the same for the same document.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/Money.h"

namespace krv {

struct VoucherLine {
    std::string account;
    std::string department;
    Money debit;
    Money credit;
};

class TVoucherBuilder {
public:
    void Add(const std::string& expenseAccount, const std::string& accumulatedAccount,
             const std::string& department, Money amount);
    std::vector<VoucherLine> Lines() const;
    Money Total() const { return total_; }

private:
    using Key = std::pair<std::string, std::string>;  // account, department
    std::map<Key, Money> debits_, credits_;
    Money total_;
};

}  // namespace krv
