/*
 * Gives each field class a class-info entry that is creatable by name and names its parent, so the
 * class registry knows the same hierarchy the header declares. Forms that carry persistent fields
 * can then create these classes while they are being read. DataSetFieldClasses gathers all of them
 * so that a module can register them in one step, before such forms load.
 */
#include "platform/DBFields.h"

namespace krv {

// Defines Name::StaticClassInfo. #Name turns the class name into the registered string, and the
// function-local static builds the entry once, on the first call.
#define KRV_FIELD_CLASS_INFO(Name, Parent)                                                           \
    const TClassInfo& Name::StaticClassInfo() {                                                      \
        static const TClassInfo info = TClassBuilder<Name>(#Name, Parent::StaticClassInfo()).Creatable().Build(); \
        return info;                                                                                 \
    }

// Each Parent here must match the class's base in the header, because the entry's parent
// information comes from this argument.
KRV_FIELD_CLASS_INFO(TStringField, TField)
KRV_FIELD_CLASS_INFO(TNumericField, TField)
KRV_FIELD_CLASS_INFO(TIntegerField, TNumericField)
KRV_FIELD_CLASS_INFO(TSmallintField, TIntegerField)
KRV_FIELD_CLASS_INFO(TWordField, TIntegerField)
KRV_FIELD_CLASS_INFO(TAutoIncField, TIntegerField)
KRV_FIELD_CLASS_INFO(TLargeintField, TNumericField)
KRV_FIELD_CLASS_INFO(TFloatField, TNumericField)
KRV_FIELD_CLASS_INFO(TCurrencyField, TFloatField)
KRV_FIELD_CLASS_INFO(TBCDField, TNumericField)
KRV_FIELD_CLASS_INFO(TBooleanField, TField)
KRV_FIELD_CLASS_INFO(TDateTimeField, TField)
KRV_FIELD_CLASS_INFO(TDateField, TDateTimeField)
KRV_FIELD_CLASS_INFO(TTimeField, TDateTimeField)
KRV_FIELD_CLASS_INFO(TBinaryField, TField)
KRV_FIELD_CLASS_INFO(TBytesField, TBinaryField)
KRV_FIELD_CLASS_INFO(TVarBytesField, TBytesField)
KRV_FIELD_CLASS_INFO(TBlobField, TField)
KRV_FIELD_CLASS_INFO(TMemoField, TBlobField)
KRV_FIELD_CLASS_INFO(TGraphicField, TBlobField)
KRV_FIELD_CLASS_INFO(TObjectField, TField)
KRV_FIELD_CLASS_INFO(TADTField, TObjectField)
KRV_FIELD_CLASS_INFO(TArrayField, TObjectField)
KRV_FIELD_CLASS_INFO(TDataSetField, TObjectField)
KRV_FIELD_CLASS_INFO(TReferenceField, TDataSetField)
KRV_FIELD_CLASS_INFO(TAggregateField, TField)

#undef KRV_FIELD_CLASS_INFO

const std::vector<const TClassInfo*>& DataSetFieldClasses() {
    // Built on the first call, which creates every class entry it lists. Each pointer refers to a
    // function-local static, so it stays valid for the life of the program.
    static const std::vector<const TClassInfo*> classes = {
        &TADTField::StaticClassInfo(),      &TAggregateField::StaticClassInfo(),
        &TArrayField::StaticClassInfo(),    &TAutoIncField::StaticClassInfo(),
        &TBCDField::StaticClassInfo(),      &TBinaryField::StaticClassInfo(),
        &TBlobField::StaticClassInfo(),     &TBooleanField::StaticClassInfo(),
        &TBytesField::StaticClassInfo(),    &TCurrencyField::StaticClassInfo(),
        &TDateField::StaticClassInfo(),     &TDataSetField::StaticClassInfo(),
        &TDateTimeField::StaticClassInfo(), &TFloatField::StaticClassInfo(),
        &TGraphicField::StaticClassInfo(),  &TIntegerField::StaticClassInfo(),
        &TLargeintField::StaticClassInfo(), &TMemoField::StaticClassInfo(),
        &TNumericField::StaticClassInfo(),  &TObjectField::StaticClassInfo(),
        &TReferenceField::StaticClassInfo(), &TSmallintField::StaticClassInfo(),
        &TStringField::StaticClassInfo(),   &TTimeField::StaticClassInfo(),
        &TVarBytesField::StaticClassInfo(), &TWordField::StaticClassInfo(),
    };
    return classes;
}

}  // namespace krv
