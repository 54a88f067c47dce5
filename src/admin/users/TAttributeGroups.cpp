/*
 * Creates and deletes attribute groups on the RADIUS connection through TRadiusCommand, and sends
 * each change as one ExecAll batch of schema statements.
 */
#include "TAttributeGroups.h"

#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "TRadiusCommand.h"

namespace S = RadiusSchema;

int TAttributeGroups::NextGroupId()
{
    const QList<QStringList> ids = TRadiusCommand(m_hdbc).Rows(QLatin1String(S::AttributeIdsOrdered));
    // The last row's ATTID plus one: with identifiers 3, 5 and 9 read in that order, the new group
    // gets 10; an empty result gives 1.
    return ids.isEmpty() ? 1 : ids.last().value(0).toInt() + 1;
}

int TAttributeGroups::Create(const QString& name)
{
    const int id = NextGroupId();
    // Checked before any statement runs, so an identifier of 32768 stops here and nothing is
    // written.
    if (!FitsGroupParameter(id))
        throw ERadiusError(QStringLiteral("No group can be created: its identifier %1 would be above 32767, the "
                                          "highest group identifier.").arg(id));
    TRadiusCommand(m_hdbc).ExecAll({S::groupInsert(id, name), S::groupAttributeDictionaryInsert(id, name)});
    return id;
}

void TAttributeGroups::Delete(int groupId)
{
    TRadiusCommand(m_hdbc).ExecAll({S::groupDelete(groupId), S::groupRowsOfGroupDelete(groupId),
                                    S::groupRowsOfAttributeDelete(groupId), S::userRowsOfAttributeDelete(groupId),
                                    S::attributeDelete(groupId)});
}
