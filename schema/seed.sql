-- Seed of the RADIUS dictionary, the same for SQLite and PostgreSQL.
-- The installer runs it only while ATTDB is empty, and inserts a table's rows
-- only when that table is empty.
--
-- Identifiers. ATTID is the attribute's number in RFC 2865 / RFC 2866 wherever
-- that number is free; ATTEncoding always holds the RFC number. Three
-- identifiers belong to the console's own attributes (vendor 1609), so the
-- standard attribute that carries one of those numbers is moved:
--   RFC 49 ACCT-TERMINATE-CAUSE  ->  ATTID 149 (ATTEncoding 49)
--   (76 and 94 carry no attribute of RFC 2865 / RFC 2866)
-- The console's own attributes are never sent in a packet; like the group
-- attributes their ATTEncoding is above 1000 (identifier + 1000):
--   49 TOKEN-OPTIONS   token options code 0-7 as decimal text
--   76 USER-TOKEN-KEY  token key, stored encrypted
--   94 NT-SERVER       NT server of a user imported from the NT user database
-- ATTID 21 EXPIRATION is the expiry check item of classic users files
-- (RFC 2865 leaves 21 unassigned).
--
-- Named values use the RFC value texts with blanks as hyphens; the
-- SERVICE-TYPE values carry the "-User" names that users files use.

-- Vendors
INSERT INTO VENDOR (VendorID, VendorName) VALUES (0, 'Standard RADIUS');
INSERT INTO VENDOR (VendorID, VendorName) VALUES (1609, 'Quillmarsh');

-- Standard attributes (vendor 0)
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (1, 1, 'USER-NAME', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (2, 2, 'USER-PASSWORD', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (3, 3, 'CHAP-PASSWORD', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (4, 4, 'NAS-IP-ADDRESS', 'ipaddr', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (5, 5, 'NAS-PORT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (6, 6, 'SERVICE-TYPE', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (7, 7, 'FRAMED-PROTOCOL', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (8, 8, 'FRAMED-IP-ADDRESS', 'ipaddr', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (9, 9, 'FRAMED-IP-NETMASK', 'ipaddr', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (10, 10, 'FRAMED-ROUTING', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (11, 11, 'FILTER-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (12, 12, 'FRAMED-MTU', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (13, 13, 'FRAMED-COMPRESSION', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (14, 14, 'LOGIN-IP-HOST', 'ipaddr', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (15, 15, 'LOGIN-SERVICE', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (16, 16, 'LOGIN-TCP-PORT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (18, 18, 'REPLY-MESSAGE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (19, 19, 'CALLBACK-NUMBER', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (20, 20, 'CALLBACK-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (21, 21, 'EXPIRATION', 'date', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (22, 22, 'FRAMED-ROUTE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (23, 23, 'FRAMED-IPX-NETWORK', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (24, 24, 'STATE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (25, 25, 'CLASS', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (26, 26, 'VENDOR-SPECIFIC', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (27, 27, 'SESSION-TIMEOUT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (28, 28, 'IDLE-TIMEOUT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (29, 29, 'TERMINATION-ACTION', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (30, 30, 'CALLED-STATION-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (31, 31, 'CALLING-STATION-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (32, 32, 'NAS-IDENTIFIER', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (33, 33, 'PROXY-STATE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (34, 34, 'LOGIN-LAT-SERVICE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (35, 35, 'LOGIN-LAT-NODE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (36, 36, 'LOGIN-LAT-GROUP', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (37, 37, 'FRAMED-APPLETALK-LINK', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (38, 38, 'FRAMED-APPLETALK-NETWORK', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (39, 39, 'FRAMED-APPLETALK-ZONE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (40, 40, 'ACCT-STATUS-TYPE', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (41, 41, 'ACCT-DELAY-TIME', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (42, 42, 'ACCT-INPUT-OCTETS', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (43, 43, 'ACCT-OUTPUT-OCTETS', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (44, 44, 'ACCT-SESSION-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (45, 45, 'ACCT-AUTHENTIC', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (46, 46, 'ACCT-SESSION-TIME', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (47, 47, 'ACCT-INPUT-PACKETS', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (48, 48, 'ACCT-OUTPUT-PACKETS', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (149, 49, 'ACCT-TERMINATE-CAUSE', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (50, 50, 'ACCT-MULTI-SESSION-ID', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (51, 51, 'ACCT-LINK-COUNT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (60, 60, 'CHAP-CHALLENGE', 'string', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (61, 61, 'NAS-PORT-TYPE', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (62, 62, 'PORT-LIMIT', 'integer', 0);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (63, 63, 'LOGIN-LAT-PORT', 'string', 0);

-- The console's own attributes (vendor 1609)
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (49, 1049, 'TOKEN-OPTIONS', 'integer', 1609);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (76, 1076, 'USER-TOKEN-KEY', 'string', 1609);
INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (94, 1094, 'NT-SERVER', 'string', 1609);

-- Named values of integer attributes
-- SERVICE-TYPE
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 1, 'Login-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 2, 'Framed-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 3, 'Callback-Login-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 4, 'Callback-Framed-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 5, 'Outbound-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 6, 'Administrative-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 7, 'NAS-Prompt-User');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 8, 'Authenticate-Only');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 9, 'Callback-NAS-Prompt');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 10, 'Call-Check');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (6, 6, 11, 'Callback-Administrative');
-- FRAMED-PROTOCOL
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 1, 'PPP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 2, 'SLIP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 3, 'ARAP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 4, 'Gandalf-SLML');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 5, 'Xylogics-IPX-SLIP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (7, 7, 6, 'X.75-Synchronous');
-- FRAMED-ROUTING
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (10, 10, 0, 'None');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (10, 10, 1, 'Broadcast');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (10, 10, 2, 'Listen');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (10, 10, 3, 'Broadcast-Listen');
-- FRAMED-COMPRESSION
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (13, 13, 0, 'None');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (13, 13, 1, 'Van-Jacobson-TCP-IP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (13, 13, 2, 'IPX-Header-Compression');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (13, 13, 3, 'Stac-LZS');
-- LOGIN-SERVICE
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 0, 'Telnet');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 1, 'Rlogin');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 2, 'TCP-Clear');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 3, 'PortMaster');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 4, 'LAT');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 5, 'X25-PAD');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 6, 'X25-T3POS');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (15, 15, 8, 'TCP-Clear-Quiet');
-- TERMINATION-ACTION
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (29, 29, 0, 'Default');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (29, 29, 1, 'RADIUS-Request');
-- ACCT-STATUS-TYPE
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (40, 40, 1, 'Start');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (40, 40, 2, 'Stop');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (40, 40, 3, 'Interim-Update');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (40, 40, 7, 'Accounting-On');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (40, 40, 8, 'Accounting-Off');
-- ACCT-AUTHENTIC
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (45, 45, 1, 'RADIUS');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (45, 45, 2, 'Local');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (45, 45, 3, 'Remote');
-- ACCT-TERMINATE-CAUSE
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 1, 'User-Request');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 2, 'Lost-Carrier');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 3, 'Lost-Service');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 4, 'Idle-Timeout');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 5, 'Session-Timeout');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 6, 'Admin-Reset');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 7, 'Admin-Reboot');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 8, 'Port-Error');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 9, 'NAS-Error');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 10, 'NAS-Request');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 11, 'NAS-Reboot');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 12, 'Port-Unneeded');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 13, 'Port-Preempted');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 14, 'Port-Suspended');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 15, 'Service-Unavailable');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 16, 'Callback');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 17, 'User-Error');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (149, 49, 18, 'Host-Request');
-- NAS-PORT-TYPE
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 0, 'Async');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 1, 'Sync');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 2, 'ISDN');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 3, 'ISDN-V120');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 4, 'ISDN-V110');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 5, 'Virtual');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 6, 'PIAFS');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 7, 'HDLC-Clear-Channel');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 8, 'X.25');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 9, 'X.75');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 10, 'G.3-Fax');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 11, 'SDSL');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 12, 'ADSL-CAP');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 13, 'ADSL-DMT');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 14, 'IDSL');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 15, 'Ethernet');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 16, 'xDSL');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 17, 'Cable');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 18, 'Wireless-Other');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (61, 61, 19, 'Wireless-802.11');
-- TOKEN-OPTIONS
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 0, 'FullHex');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 1, 'FullHexTele');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 2, 'FullDec');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 3, 'FullDecTele');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 4, 'ReducedHex');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 5, 'ReducedHexTele');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 6, 'ReducedDec');
INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (49, 1049, 7, 'ReducedDecTele');

-- Attribute names of classic users files -> dictionary names
-- The RFC spelling of every standard attribute:
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('User-Name', 'USER-NAME');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('User-Password', 'USER-PASSWORD');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('CHAP-Password', 'CHAP-PASSWORD');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('NAS-IP-Address', 'NAS-IP-ADDRESS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('NAS-Port', 'NAS-PORT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Service-Type', 'SERVICE-TYPE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Protocol', 'FRAMED-PROTOCOL');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-IP-Address', 'FRAMED-IP-ADDRESS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-IP-Netmask', 'FRAMED-IP-NETMASK');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Routing', 'FRAMED-ROUTING');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Filter-Id', 'FILTER-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-MTU', 'FRAMED-MTU');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Compression', 'FRAMED-COMPRESSION');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-IP-Host', 'LOGIN-IP-HOST');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-Service', 'LOGIN-SERVICE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-TCP-Port', 'LOGIN-TCP-PORT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Reply-Message', 'REPLY-MESSAGE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Callback-Number', 'CALLBACK-NUMBER');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Callback-Id', 'CALLBACK-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Expiration', 'EXPIRATION');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Route', 'FRAMED-ROUTE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-IPX-Network', 'FRAMED-IPX-NETWORK');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('State', 'STATE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Class', 'CLASS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Vendor-Specific', 'VENDOR-SPECIFIC');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Session-Timeout', 'SESSION-TIMEOUT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Idle-Timeout', 'IDLE-TIMEOUT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Termination-Action', 'TERMINATION-ACTION');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Called-Station-Id', 'CALLED-STATION-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Calling-Station-Id', 'CALLING-STATION-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('NAS-Identifier', 'NAS-IDENTIFIER');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Proxy-State', 'PROXY-STATE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-LAT-Service', 'LOGIN-LAT-SERVICE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-LAT-Node', 'LOGIN-LAT-NODE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-LAT-Group', 'LOGIN-LAT-GROUP');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-AppleTalk-Link', 'FRAMED-APPLETALK-LINK');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-AppleTalk-Network', 'FRAMED-APPLETALK-NETWORK');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-AppleTalk-Zone', 'FRAMED-APPLETALK-ZONE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Status-Type', 'ACCT-STATUS-TYPE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Delay-Time', 'ACCT-DELAY-TIME');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Input-Octets', 'ACCT-INPUT-OCTETS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Output-Octets', 'ACCT-OUTPUT-OCTETS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Session-Id', 'ACCT-SESSION-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Authentic', 'ACCT-AUTHENTIC');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Session-Time', 'ACCT-SESSION-TIME');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Input-Packets', 'ACCT-INPUT-PACKETS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Output-Packets', 'ACCT-OUTPUT-PACKETS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Terminate-Cause', 'ACCT-TERMINATE-CAUSE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Multi-Session-Id', 'ACCT-MULTI-SESSION-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Acct-Link-Count', 'ACCT-LINK-COUNT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('CHAP-Challenge', 'CHAP-CHALLENGE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('NAS-Port-Type', 'NAS-PORT-TYPE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Port-Limit', 'PORT-LIMIT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-LAT-Port', 'LOGIN-LAT-PORT');
-- Older names:
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Password', 'USER-PASSWORD');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Client-Id', 'NAS-IP-ADDRESS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Client-Port-Id', 'NAS-PORT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('User-Service', 'SERVICE-TYPE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Address', 'FRAMED-IP-ADDRESS');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Netmask', 'FRAMED-IP-NETMASK');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Filter-Id', 'FILTER-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-Host', 'LOGIN-IP-HOST');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-Port', 'LOGIN-TCP-PORT');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Port-Message', 'REPLY-MESSAGE');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Dialback-No', 'CALLBACK-NUMBER');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Dialback-Name', 'CALLBACK-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Login-Callback-Number', 'CALLBACK-NUMBER');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Framed-Callback-Id', 'CALLBACK-ID');
INSERT INTO OLDATTDB (OldName, NewName) VALUES ('Challenge-State', 'STATE');
