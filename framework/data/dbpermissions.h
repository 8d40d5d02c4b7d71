// CDBPermissionsObject: the rights mask that persistent objects and field information carry.
//
// Bits are the current user's privileges: DBRIGHT_DELETE 1, DBRIGHT_EXECUTE 2,
// DBRIGHT_INSERT 4, DBRIGHT_SELECT 8 (read/show), DBRIGHT_UPDATE 16; DBRIGHT_ALL 31 and the
// writing rights DBRIGHT_WRITING 0x15 (delete, insert, update). The mask is 0 after
// construction (a derived class may start with other bits).
// - SetPermission / SetPermissionBits(bits, on): on sets the bits, off clears them (two
//   entries with one behaviour; the catalogue reader uses the second).
// - GetPermissions: the mask. CopyPermissions(other): takes other's mask; returns this.
// - HasPermission / HasPermissionBits(bits): TRUE when every given bit is in the mask.
#pragma once

#include "base/object.h"
#include "base/wintypes.h"

enum : DWORD {
    DBRIGHT_DELETE = 1,
    DBRIGHT_EXECUTE = 2,
    DBRIGHT_INSERT = 4,
    DBRIGHT_SELECT = 8,
    DBRIGHT_UPDATE = 16,
    DBRIGHT_ALL = 31,
    DBRIGHT_WRITING = 0x15,
};

class CDBPermissionsObject : public CObject {
    DECLARE_DYNAMIC(CDBPermissionsObject)

public:
    CDBPermissionsObject() = default;
    ~CDBPermissionsObject() override = default;

    virtual void SetPermission(DWORD bits, BOOL on) {
        if (on)
            m_permissions |= bits;
        else
            m_permissions &= ~bits;
    }
    virtual void SetPermissionBits(DWORD bits, BOOL on) { SetPermission(bits, on); }
    virtual DWORD GetPermissions() const { return m_permissions; }
    virtual CDBPermissionsObject* CopyPermissions(const CDBPermissionsObject& other) {
        m_permissions = other.GetPermissions();
        return this;
    }
    virtual BOOL HasPermission(DWORD bits) const { return (m_permissions & bits) == bits; }
    virtual BOOL HasPermissionBits(DWORD bits) const { return HasPermission(bits); }

protected:
    DWORD m_permissions = 0;
};
