// The field classes of the data-set library, one per kind of stored value, in the library's
// hierarchy. Forms that carry persistent fields name these classes; a module registers them with
// the class registry before such forms are read.
#pragma once

#include <vector>

#include "platform/DB.h"

namespace krv {

#define KRV_FIELD_CLASS(Name, Parent)                                 \
    class Name : public Parent {                                      \
        KRV_CLASS(Name)                                               \
        explicit Name(TComponent* owner) : Parent(owner) {}           \
    };

KRV_FIELD_CLASS(TStringField, TField)
KRV_FIELD_CLASS(TNumericField, TField)
KRV_FIELD_CLASS(TIntegerField, TNumericField)
KRV_FIELD_CLASS(TSmallintField, TIntegerField)
KRV_FIELD_CLASS(TWordField, TIntegerField)
KRV_FIELD_CLASS(TAutoIncField, TIntegerField)
KRV_FIELD_CLASS(TLargeintField, TNumericField)
KRV_FIELD_CLASS(TFloatField, TNumericField)
KRV_FIELD_CLASS(TCurrencyField, TFloatField)
KRV_FIELD_CLASS(TBCDField, TNumericField)
KRV_FIELD_CLASS(TBooleanField, TField)
KRV_FIELD_CLASS(TDateTimeField, TField)
KRV_FIELD_CLASS(TDateField, TDateTimeField)
KRV_FIELD_CLASS(TTimeField, TDateTimeField)
KRV_FIELD_CLASS(TBinaryField, TField)
KRV_FIELD_CLASS(TBytesField, TBinaryField)
KRV_FIELD_CLASS(TVarBytesField, TBytesField)
KRV_FIELD_CLASS(TBlobField, TField)
KRV_FIELD_CLASS(TMemoField, TBlobField)
KRV_FIELD_CLASS(TGraphicField, TBlobField)
KRV_FIELD_CLASS(TObjectField, TField)
KRV_FIELD_CLASS(TADTField, TObjectField)
KRV_FIELD_CLASS(TArrayField, TObjectField)
KRV_FIELD_CLASS(TDataSetField, TObjectField)
KRV_FIELD_CLASS(TReferenceField, TDataSetField)
KRV_FIELD_CLASS(TAggregateField, TField)

#undef KRV_FIELD_CLASS

// The 26 field classes above, alphabetically by name.
const std::vector<const TClassInfo*>& DataSetFieldClasses();

}  // namespace krv
