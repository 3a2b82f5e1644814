#pragma once
// The tables and views of database rv, one function each; rv.cpp puts them in the
// order of creation.
#include "schema/declare.h"

namespace zv::schema::rv {

using db::TableDef;
using db::ViewDef;

// Reference lists for vehicle descriptions.
TableDef carmitem();
TableDef carmodel();
TableDef carkind();
TableDef colortype();
TableDef caroil();
ViewDef carmodel_v();
ViewDef carmitem_v();
ViewDef carmodel_sv();
ViewDef colortype_v();
ViewDef caroil_v();
ViewDef carkind_v();

// The vehicle register.
TableDef ctmr();
ViewDef ctmr_sv();
ViewDef ctmr_v();  // the vehicle register over its large table, by plate number

// The rental price list and its special prices.
TableDef carchargei();
TableDef carcharge();
ViewDef carchargei_v();
ViewDef carcharge_sv();
ViewDef carcharge_v();

// Repair orders, their part and labour lines and their service items.
TableDef outrv();
TableDef orvitem();
TableDef orvitems();
ViewDef outrv_v();
ViewDef outrv_sv();
ViewDef outrv_cv();
ViewDef orvitem_v();
ViewDef orvitem_cv();
ViewDef orvitems_v();

}  // namespace zv::schema::rv
