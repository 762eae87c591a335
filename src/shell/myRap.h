#pragma once
// The report function "UPPER": a money amount in Chinese capital numerals, as
// receipts and vouchers print it (1234.5 gives 壹仟贰佰叁拾肆元伍角整).
#include "platform/report/FunctionRegistry.h"

#include <QString>

// The amount in capital numerals. The amount is rounded to whole fen, halves away
// from zero as the amount reads in decimals (0.005 gives 壹分); a negative amount
// gets "负" in front. Non-finite values give "".
QString capitalAmount(double amount);

class TmyTrimFunction : public zx::report::StringFunction {
public:
    QString declaration() const override;
    // Parameter 0 is the amount, read in double precision, so that amounts of
    // 131072 yuan and more keep their fen; the result is the capital text.
    QVariant evaluate(const QVariantList& args) const override;
};

// Registers the program's report functions ("UPPER"); main() calls it once at start-up.
void registerReportFunctions();
