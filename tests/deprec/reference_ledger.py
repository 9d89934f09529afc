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

It also works out the demonstration company's ledger (COMPANY below, the data sheet of the assets
the company database is seeded with): the balances at the end of 2025 that the seed holds, then
the twelve months of 2026 as the depreciation run should book them, with assets whose residual
value is zero written off when their net value reaches it. Written to seeded_ledger.csv.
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
    write_reference()
    write_seeded()


def write_reference():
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


# The demonstration company: number, method, cost, residual value or None, residual rate or None,
# life months, total units, in-service date, state at the start of 2026 ("1" in use, "3" idle,
# "4" written off; "2" fully depreciated is worked out), monthly units before 2026, units of each
# month of 2026.
COMPANY = [
    ("FA01-001", "straight", "2400000.00", None, "0.05", 240, 0, "20120315", "1", None, None),
    ("FA01-002", "straight", "860000.00", None, "0.05", 240, 0, "20150820", "1", None, None),
    ("FA01-003", "straight", "3600000.00", None, "0.05", 240, 0, "20180110", "1", None, None),
    ("FA01-004", "straight", "1500000.00", None, "0.05", 240, 0, "20251105", "1", None, None),
    ("FA01-005", "straight", "450000.00", None, "0.05", 240, 0, "20260110", "1", None, None),
    ("FA01-006", "straight", "1200000.00", "60000.00", None, 240, 0, "20060120", "1", None, None),
    ("FA02-001", "straight", "380000.00", None, "0.05", 120, 0, "20160615", "1", None, None),
    ("FA02-002", "double", "256000.00", None, "0.05", 120, 0, "20210410", "1", None, None),
    ("FA02-003", "straight", "96000.00", None, "0.05", 120, 0, "20170930", "3", None, None),
    ("FA02-004", "double", "420000.00", None, "0.05", 120, 0, "20180420", "1", None, None),
    ("FA02-005", "straight", "185000.00", None, "0.05", 120, 0, "20140305", "1", None, None),
    ("FA02-006", "digits", "72000.00", None, "0.05", 120, 0, "20250620", "1", None, None),
    ("FA03-001", "units", "260000.00", None, "0.05", 0, 500000, "20230415", "1", 9000,
     [8800, 9100, 9500, 10200, 9900, 8700, 9300, 9600, 10100, 9800, 9400, 8900]),
    ("FA03-002", "straight", "88000.00", None, "0.05", 60, 0, "20220110", "1", None, None),
    ("FA03-003", "double", "420000.00", None, "0.05", 60, 0, "20210715", "1", None, None),
    ("FA03-004", "units", "310000.00", None, "0.05", 0, 400000, "20250310", "1", 38000,
     [9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000]),
    ("FA03-005", "digits", "76000.00", None, "0.05", 60, 0, "20200810", "1", None, None),
    ("FA03-006", "units", "280000.00", None, "0.05", 0, 600000, "20240820", "1", 12000,
     [11500, 0, 12800, 13100, 12250, 11875, 12999, 13333, 12001, 11111, 12345, 10987]),
    ("FA04-001", "straight", "36000.00", "0", None, 60, 0, "20210520", "1", None, None),
    ("FA04-002", "straight", "12000.00", "0", None, 60, 0, "20190310", "1", None, None),
    ("FA04-003", "straight", "48000.00", "0", None, 60, 0, "20230625", "1", None, None),
    ("FA04-004", "digits", "28800.00", "0", None, 60, 0, "20240915", "1", None, None),
    ("FA04-005", "straight", "9600.00", "0", None, 60, 0, "20221105", "1", None, None),
    ("FA04-006", "straight", "52000.00", "0", None, 60, 0, "20200115", "1", None, None),
    ("FA05-001", "double", "180000.00", "0", None, 36, 0, "20240310", "1", None, None),
    ("FA05-002", "straight", "12600.00", "0", None, 36, 0, "20230920", "1", None, None),
    ("FA05-003", "digits", "6800.00", "0", None, 36, 0, "20250115", "1", None, None),
    ("FA05-004", "double", "240000.00", "0", None, 36, 0, "20251210", "1", None, None),
    ("FA05-005", "straight", "11800.00", "0", None, 36, 0, "20221020", "1", None, None),
    ("FA05-006", "straight", "5400.00", "270.00", None, 36, 0, "20240505", "1", None, None),
    ("FA06-001", "straight", "360000.00", "0", None, 120, 0, "20230301", "1", None, None),
    ("FA06-002", "straight", "150000.00", "0", None, 120, 0, "20190701", "1", None, None),
    ("FA06-003", "straight", "80000.00", "0", None, 120, 0, "20200101", "1", None, None),
    ("FA06-004", "straight", "96000.00", "0", None, 60, 0, "20260301", "1", None, None),
    ("FA06-005", "straight", "50000.00", "0", None, 120, 0, "20100101", "4", None, None),
    ("FA06-006", "straight", "120000.00", "0", None, 120, 0, "20251201", "1", None, None),
]
SEED_END = month_number(2025, 12)


def write_seeded():
    rows = []
    for (name, kind, cost, residual, rate, life, total, in_service, state, units_before_2026,
         units_2026) in COMPANY:
        cost = Decimal(cost)
        residual = Decimal(residual) if residual is not None else cents(cost * Decimal(rate))
        start = month_number(int(in_service[:4]), int(in_service[4:6])) + 1
        accumulated = Decimal("0.00")
        units_so_far = 0
        for number in range(min(start, SEED_END + 1), SEED_END + 13):
            year, month = divmod(number, 12)
            month += 1
            if number == SEED_END + 1:
                if state == "1" and accumulated == cost - residual:
                    state = "2"
                rows.append([name, "opening", accumulated, units_so_far, state])
            if state == "4" and number > SEED_END:
                continue
            units = 0
            if kind == "units":
                units = units_before_2026 if number <= SEED_END else units_2026[month - 1]
            amount = month_amount(kind, cost, residual, life, total, number - start, units,
                                  units_so_far, accumulated)
            accumulated += amount
            units_so_far += units
            if number <= SEED_END or amount == 0:
                continue
            if accumulated == cost - residual:
                state = "4" if residual == 0 else "2"
            rows.append([name, "%04d%02d" % (year, month), amount, accumulated, state])
    rows.sort(key=lambda r: (r[1] != "opening", r[1], r[0]))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeded_ledger.csv")
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["asset", "year_month", "amount_or_accumulated", "accumulated_or_units",
                         "state"])
        writer.writerows(rows)


if __name__ == "__main__":
    main()
