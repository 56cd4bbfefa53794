#pragma once
// The cell, currency, date and cash-on-delivery kinds, for the factory.
#include "PCurrencyEdit.h"
#include "PCnMomey.h"
#include "PDateEdit.h"
#include "PCurrencyLabel.h"
#include "PPersonCardCode.h"
#include "PZipCodeEdit.h"

// Registers the published properties of these kinds.
void RegisterCellControls();
