// Password security put on a document in memory; the next save encrypts it.
#pragma once

class CAcrobatDoc;
class CSecuritySettings;

bool ApplyPasswordSecurity(CAcrobatDoc& doc, const CSecuritySettings& settings);
bool ApplyPasswordSecurityLegacy(CAcrobatDoc& doc, const CSecuritySettings& settings);
