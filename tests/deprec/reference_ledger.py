#!/usr/bin/env python3
"""Reference ledger of monthly depreciation, worked out with Python's decimal arithmetic.

It is kept apart from the C++ code on purpose: it follows the bookkeeping rules directly so that the
C++ results can be checked against it to the cent. Rules:
  - an asset depreciates from the month after the one it enters service;
  - every month's amount is rounded to the cent, half up;
  - no month is negative or more than what is left (cost - residual - accumulated);
  - the last month of the life (or the month the units reach the total) takes what is left;
  - straight line: (cost - residual) / life months;
  - units of production: (cost - residual) * month's units / total units;
  - double-declining: net value at the start of the asset year * 2 / life years / 12, the net value
    following the schedule's own rounded months; the last two years straight line over
    (net value - residual) / 24;
  - sum of the years' digits: (cost - residual) * years left / (n(n+1)/2) / 12.
Writes reference_ledger.csv next to this script: twelve consecutive months per asset.
"""
import csv
import os
from decimal import Decimal, ROUND_HALF_UP

CENT = Decimal("0.01")
WINDOW = [(2026, m) for m in range(1, 13)]


def cents(value):
    return value.quantize(CENT, rounding=ROUND_HALF_UP)


def month_number(year, month):
    return year * 12 + month - 1


# name, method, cost, residual value or None, residual rate or None, life months, total units,
# in service (year, month), units worked in a month (a function of (year, month)) or None
ASSETS = [
    ("SL-LAST", "straight", "10000.00", None, "0.05", 36, 0, (2023, 12), None),
    ("SL-FIRST", "straight", "1000.00", "0", None, 7, 0, (2026, 3), None),
    ("SL-TINY", "straight", "0.10", "0", None, 6, 0, (2026, 1), None),
    ("SL-DONE", "straight", "5000.00", "250.00", None, 24, 0, (2020, 1), None),
    ("DDB-SWITCH", "double", "50000.00", None, "0.04", 60, 0, (2023, 6), None),
    ("DDB-LAST", "double", "8000.00", "0", None, 36, 0, (2023, 12), None),
    ("DDB-SHORT", "double", "2400.00", "100.00", None, 24, 0, (2025, 9), None),
    ("SYD-YEAR", "digits", "15000.00", "750.00", None, 60, 0, (2025, 9), None),
    ("SYD-ONE", "digits", "3000.00", "0", None, 12, 0, (2025, 12), None),
    ("UOP-FULL", "units", "120000.00", None, "0.05", 0, 100000, (2025, 6),
     lambda y, m: 10000 if y < 2026 else 8000),
    ("UOP-ODD", "units", "777.77", "0", None, 0, 3000, (2026, 2),
     lambda y, m: [0, 0, 7, 333, 1000, 0, 1, 999, 250, 400, 20, 20][m - 1]),
]


def ddb_month(cost, residual, life_months, year_index):
    years = life_months // 12
    switch = max(years - 2, 0)
    net = cost
    for _ in range(min(year_index, switch)):
        net -= cents(net * 2 / years / 12) * 12
    if year_index < switch:
        return cents(net * 2 / years / 12)
    return max(Decimal(0), cents((net - residual) / ((years - switch) * 12)))


def month_amount(kind, cost, residual, life, total, index, units, units_before, accumulated):
    left = cost - residual - accumulated
    if index < 0 or left <= 0:
        return Decimal("0.00")
    base = cost - residual
    if kind == "units":
        if units_before + units >= total:
            return left
        amount = cents(base * units / total)
    else:
        if index >= life - 1:
            return left
        if kind == "straight":
            amount = cents(base / life)
        elif kind == "double":
            amount = ddb_month(cost, residual, life, index // 12)
        else:
            years = life // 12
            amount = cents(base * (years - index // 12) / (years * (years + 1) // 2) / 12)
    return min(max(amount, Decimal(0)), left)


def main():
    rows = []
    for name, kind, cost, residual, rate, life, total, in_service, units_of in ASSETS:
        cost = Decimal(cost)
        residual = Decimal(residual) if residual is not None else cents(cost * Decimal(rate))
        start = month_number(*in_service) + 1
        accumulated = Decimal("0.00")
        units_before = 0
        first = month_number(*WINDOW[0])
        # History before the window, then the window itself.
        for number in range(min(start, first), first + len(WINDOW)):
            year, month = divmod(number, 12)
            month += 1
            units = units_of(year, month) if units_of and number >= start else 0
            amount = month_amount(kind, cost, residual, life, total, number - start, units,
                                  units_before, accumulated)
            if number >= first:
                rows.append([name, kind, cost, residual, rate or "", life, total,
                             "%04d-%02d" % in_service, "%04d-%02d" % (year, month),
                             units if units_of else "", units_before, accumulated, amount])
            accumulated += amount
            units_before += units
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference_ledger.csv")
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["asset", "method", "cost", "residual", "residual_rate", "life_months",
                         "total_units", "in_service", "year_month", "units", "units_before",
                         "opening", "amount"])
        writer.writerows(rows)


if __name__ == "__main__":
    main()
