#pragma once

// How a control's store flag selects its value column of PP_EXT_LETTER, how long a kept text may
// be there, and which flags make up a recipient and a sender. Callers map only flags of 1 or more.
int StoreFlagToColumn(int flag);
int ColumnTextLength(int column);
bool IsRecipientKeyFlag(int flag);
bool IsRecipientFlag(int flag);
bool IsSenderFlag(int flag);
