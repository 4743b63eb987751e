// Password security put on a document in memory; the next save encrypts it.
#pragma once

class CAcrobatDoc;
class CSecuritySettings;

// Whether the settings give the document an open or a permissions password
// (the file mapping looked up by the name of the path it is saved under).
bool SecurityHasPassword(CAcrobatDoc& doc, const CSecuritySettings& settings);
bool ApplyPasswordSecurity(CAcrobatDoc& doc, const CSecuritySettings& settings);
bool ApplyPasswordSecurityLegacy(CAcrobatDoc& doc, const CSecuritySettings& settings);
