/*
 * Add folds each nonzero amount into a debit on the expense account and an equal credit on the
 * accumulated account, both under the department, so both sides always grow by the same sum.
 */
#include "server/Voucher.h"

namespace krv {

void TVoucherBuilder::Add(const std::string& expenseAccount, const std::string& accumulatedAccount,
                          const std::string& department, Money amount) {
    if (amount == Money()) return;
    debits_[{expenseAccount, department}] += amount;
    credits_[{accumulatedAccount, department}] += amount;
    total_ += amount;
}

std::vector<VoucherLine> TVoucherBuilder::Lines() const {
    std::vector<VoucherLine> lines;
    lines.reserve(debits_.size() + credits_.size());
    // A key whose amounts cancel out to zero gives no line.
    for (const auto& [key, amount] : debits_)
        if (amount != Money()) lines.push_back({key.first, key.second, amount, Money()});
    for (const auto& [key, amount] : credits_)
        if (amount != Money()) lines.push_back({key.first, key.second, Money(), amount});
    return lines;
}

}  // namespace krv
