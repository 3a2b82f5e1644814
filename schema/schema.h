#pragma once
// The five databases of the program.
namespace zv::schema {

// Puts the declarations of st, ga, rv, rc and cr into the catalog.
void registerDatabases();

}  // namespace zv::schema
