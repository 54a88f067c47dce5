// Access checks of a requested mask against a discretionary list, as the
// service manager stand-in makes them for every caller.
#include "AccessCheck.h"
#include "LastError.h"
#include "SystemMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace AccessRights;

// One entry to place in the list, in order; flags stays 0 except for the inherit-only case.
struct Entry {
    Ace::Type type;
    quint32 mask;
    Sid sid;
    quint8 flags = 0;
};

// noList means no discretionary list is set at all, which is not the same as an empty list;
// grantedMask and error are the expected output mask and the expected LastError value.
struct CheckCase {
    const char* name;
    std::vector<Entry> entries;
    bool noList;
    quint32 desired;
    bool granted;
    quint32 grantedMask;
    quint32 error;
};

// The caller holds kUser, kStaff and Everyone but not kOther, so entries for kOther must never
// match.
const Sid kUser = Sid::forUser(1000);
const Sid kStaff = Sid::forGroup(50);
const Sid kOther = Sid::forUser(2000);

class ServiceAccess : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ServiceAccess, DecidesInListOrder)
{
    const CheckCase& c = GetParam();
    Acl acl;
    // The list is built with 1024 bytes of room, and each entry is appended at the end so that
    // list order matches the case's order.
    ASSERT_TRUE(acl.initialize(1024, Acl::Revision));
    for (const Entry& e : c.entries)
        ASSERT_TRUE(acl.addAce(Acl::Revision, Acl::End, Ace::build(e.type, e.flags, e.mask, e.sid)));
    SecurityDescriptor sd;
    sd.initialize(SecurityDescriptor::Revision);
    if (!c.noList)
        sd.setDacl(true, &acl, false);
    const QVector<Sid> caller{kUser, kStaff, Sid::everyone()};

    // A sentinel value: every case, including denials that expect 0, proves that check writes the
    // granted mask.
    quint32 granted = 0xDEAD;
    // Cleared first so that a success case expecting 0 is not misled by an error left over from an
    // earlier test.
    LastError::set(0);
    EXPECT_EQ(AccessCheck::check(sd, caller, c.desired, GenericMapping::service(), &granted), c.granted);
    EXPECT_EQ(granted, c.grantedMask);
    EXPECT_EQ(LastError::get(), c.error);
    // The stored form decides the same way.
    EXPECT_EQ(AccessCheck::check(sd.toSelfRelative(), caller, c.desired, GenericMapping::service()),
              c.granted);
}

const quint32 kQuery = ServiceQueryStatus | ServiceQueryConfig;
// What a GenericRead request must become under the service mapping; the GenericReadAskedIsMapped
// case expects exactly this mask.
const quint32 kReadMapped = ReadControl | ServiceQueryConfig | ServiceQueryStatus
                            | ServiceInterrogate | ServiceEnumerateDependents;

// The cases pin the rules: entries are read in order and the first one that settles a right wins.
// Rights add up across entries, and every requested right must be granted. Generic rights are
// mapped on both sides. Inherit-only and audit entries never grant. An empty list denies all, a
// missing list allows all, and a request for nothing is refused. AccessSystemSecurity needs a
// privilege. MaximumAllowed collects whatever no earlier deny removed: the deny takes Stop, so the
// later allow gives only Start and Query.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAccess,
    ::testing::Values(
        CheckCase{"AllowedEntryGrants", {{Ace::AccessAllowed, ServiceAllAccess, kUser}}, false,
                  ServiceStart, true, ServiceStart, 0},
        CheckCase{"EveryoneCounts", {{Ace::AccessAllowed, kQuery, Sid::everyone()}}, false,
                  ServiceQueryStatus, true, ServiceQueryStatus, 0},
        CheckCase{"OthersEntriesDoNot", {{Ace::AccessAllowed, ServiceAllAccess, kOther}}, false,
                  ServiceStart, false, 0, SysErr::AccessDenied},
        CheckCase{"DenyFirstWinsOverLaterAllow",
                  {{Ace::AccessDenied, ServiceAllAccess, kUser},
                   {Ace::AccessAllowed, 0x101FFFFF, Sid::everyone()}},
                  false, ServiceQueryStatus, false, 0, SysErr::AccessDenied},
        CheckCase{"AllowBeforeDenyWins",
                  {{Ace::AccessAllowed, ServiceStart, kStaff}, {Ace::AccessDenied, ServiceStart, kUser}},
                  false, ServiceStart, true, ServiceStart, 0},
        CheckCase{"DenialOfAnotherRightDoesNotMatter",
                  {{Ace::AccessDenied, ServiceStop, kUser}, {Ace::AccessAllowed, ServiceStart, kUser}},
                  false, ServiceStart, true, ServiceStart, 0},
        CheckCase{"RightsAddUpOverEntries",
                  {{Ace::AccessAllowed, ServiceStart, kUser}, {Ace::AccessAllowed, ServiceStop, kStaff}},
                  false, ServiceStart | ServiceStop, true, ServiceStart | ServiceStop, 0},
        CheckCase{"PartOfTheRequestIsNotEnough", {{Ace::AccessAllowed, ServiceStart, kUser}}, false,
                  ServiceStart | ServiceStop, false, 0, SysErr::AccessDenied},
        CheckCase{"GenericReadAskedIsMapped", {{Ace::AccessAllowed, kReadMapped, kUser}}, false,
                  GenericRead, true, kReadMapped, 0},
        CheckCase{"GenericAllInTheListIsMapped", {{Ace::AccessAllowed, GenericAll, kUser}}, false,
                  ServiceAllAccess, true, ServiceAllAccess, 0},
        CheckCase{"GenericReadDoesNotGiveStart", {{Ace::AccessAllowed, GenericRead, kUser}}, false,
                  ServiceStart, false, 0, SysErr::AccessDenied},
        CheckCase{"InheritOnlyEntriesAreSkipped",
                  {{Ace::AccessAllowed, ServiceStart, kUser, Ace::InheritOnly}}, false, ServiceStart,
                  false, 0, SysErr::AccessDenied},
        CheckCase{"AuditEntriesGrantNothing", {{Ace::SystemAudit, ServiceStart, kUser}}, false,
                  ServiceStart, false, 0, SysErr::AccessDenied},
        CheckCase{"EmptyListDeniesAll", {}, false, ServiceQueryStatus, false, 0, SysErr::AccessDenied},
        CheckCase{"NoListAllowsAll", {}, true, ServiceStop, true, ServiceStop, 0},
        CheckCase{"NothingAskedIsRefused", {{Ace::AccessAllowed, ServiceAllAccess, kUser}}, false, 0,
                  false, 0, SysErr::AccessDenied},
        CheckCase{"AuditRightNeedsAPrivilege", {{Ace::AccessAllowed, 0xFFFFFFFF, kUser}}, false,
                  AccessSystemSecurity, false, 0, SysErr::PrivilegeNotHeld},
        CheckCase{"MaximumAllowedCollectsWhatIsLeftAfterDenials",
                  {{Ace::AccessDenied, ServiceStop, kUser},
                   {Ace::AccessAllowed, ServiceStart | ServiceStop | ServiceQueryStatus, kStaff}},
                  false, MaximumAllowed, true, ServiceStart | ServiceQueryStatus, 0},
        CheckCase{"MaximumAllowedWithNothingGrantedFails", {{Ace::AccessAllowed, ServiceStart, kOther}},
                  false, MaximumAllowed, false, 0, SysErr::AccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccessCheckInput, DamagedStoredDescriptorIsDenied)
{
    // Bytes that do not parse as a stored descriptor give a denial, not a grant, with
    // InvalidSecurityDescr as the last error.
    EXPECT_FALSE(AccessCheck::check(QByteArray("not a descriptor"), {Sid::everyone()}, ServiceStart,
                                    GenericMapping::service()));
    EXPECT_EQ(LastError::get(), SysErr::InvalidSecurityDescr);
}

}  // namespace
