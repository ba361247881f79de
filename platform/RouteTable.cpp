/*
 * Defines the interface's virtual destructor in one translation unit.
 */
#include "RouteTable.h"

RouteTable::~RouteTable() = default;
