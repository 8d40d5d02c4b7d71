// CSuperPersistentObject: the persistent object the framework works with. A row whose
// columns are field information objects (fieldinfo.h) kept by a 16-bit field id, with the
// links from foreign-key fields to other persistent objects, the moving of values between
// fields and records, and the row statements.
//
// A record is a CMapWordToString: field id -> value text. Each field holds a stored value
// (as the table holds it; CFieldInformation's "value") and a current value (as edited; its
// "new value"). Loading fills the stored values and copies them into the current ones;
// saving writes the current values and then takes them as stored.
//
// Fields and links:
// - AddField(field id, type, size, required, key, link id, linked field id, generate key,
//   not stored): the factory's field information, initialised and owned; FALSE for a link
//   id not added with AddLink or when the factory makes none. The field map is walked in
//   ascending field id (every statement lists its columns in that order).
// - AddLink(definition id, link id): link id 0 asks for the highest + 1 (0 when that would
//   pass 0xFFFF); a taken id gives 0. Every field of a foreign key carries its link id.
// - GetLinkedObject(link id): the object of the linked definition, made once from the
//   application's registered prototype on this object's connection (CreatePersistentObject)
//   and owned; null (and nothing kept) when it cannot be made.
// - Record translation: MapRecordThroughLink turns a record of this object's field ids into
//   the linked object's ids (through each foreign field's linked field id); MapRecordToLink
//   the reverse; MapRecordForDefinition tries the links that lead to the owner's definition.
//
// Table name: the text given with SetRawTableName, else the application's string-table text
// whose id is the definition id (LoadDefaultTableName), loaded on first use.
//
// Row statements (the builders CPersistentObject calls), unqualified columns:
//   "SELECT c1,c2 FROM T WHERE k" (stored, readable fields; long data last),
//   "INSERT INTO T (c1,c2) VALUES(v1,v2)" (fields with a value; new keys first asked of the
//   field), "UPDATE T SET a=v,b=w WHERE k" (changed fields), "DELETE FROM T WHERE k",
//   "SELECT COUNT(*) FROM T[ WHERE k]" and "SELECT COUNT(*) FROM T[ WHERE condition]".
// The key condition k joins, with " AND ", the fields' equality conditions: of the key
// record's fields (each takes the record's value as its stored value) or, without one, of
// the key fields. Every value enters through the field's literal, which escapes quotes and
// refuses an ill-formed number: a field that has a value but cannot give its literal fails
// the whole statement (a key condition is never built with a part left out, an INSERT or
// UPDATE never drops a value silently).
// SaveRecord, where the SQL object keeps statements prepared, builds its INSERT and UPDATE
// (BuildBoundInsertStatement, BuildBoundUpdateStatement) with "?" for each value that has a
// bound form (CFieldInformation::GetBoundValue: numbers, texts, dates and times, long
// values) and binds them (BindStatementValues: whole numbers as integers of 32 or 64 bits,
// other numbers as their decimal text, dates as the ODBC date structures, long values whole
// by their length, NULL by its indicator); the column list and key condition are those of
// the literal statements. When any value has no bound form the literal statement is built
// instead.
// LoadRecord does the same with its SELECT by key (BuildBoundSelectStatement): the key
// values go as parameters, an empty one stays "column IS NULL".
// Long data travelling at execution time ("?") is collected into the long-data parameter
// array; HasStatementParameters is TRUE then and BindStatementParameters binds entry n as
// parameter n, supplied by SupplyLongData while the statement runs: the long-value buffer's
// bytes where the field keeps its value there (UsesBlob), else the current value as UTF-16.
// List and lookup queries (listquery.cpp): BuildListQuery shows the current list
// definition's columns, BuildSearchListQuery a lookup definition's (conditionsources.h).
// Every column is qualified by the alias of the object that owns its field; every table
// taking part is a FROM entry "<table> <alias>"; linked tables are joined by conditions in
// the WHERE clause through the tree of linked objects (a link field that is not required
// joins outer: "*=", which the ODBC object turns into LEFT JOIN); then the criteria, the
// stored condition and the sort, handed to the SQL object's select builder:
//   "select a.c1,b.c2 from T a,U b where a.f*=b.k and ... order by ...".
// A list definition's column that names a field neither this object nor its linked objects
// have fails the query (no list is shown without a column it should have). Without sort
// criteria the key columns give the order, so that a list read page by page has one order.
// The two-argument BuildListQuery (what OpenList calls) makes the default list definition
// when the object has none and takes its record as the parent record ("=" conditions).
// The field links of the last query (GetQueryFieldLinks) belong to the object until the
// next query or its reset; after a query the selected-field array matches the columns.
// A typed search text is matched as it is: "%", "_" and the escape character in it match
// only themselves.
//
// Key and list texts: the field links of the list that shows the object (listlinks.h) are
// handed over by the list query of the views (SetListFieldLinks) and owned until the next
// hand-over, DeleteListFieldLinks or ResetAll. GetKeyTexts(texts, record) empties the texts,
// lets every list field link add its display texts, and fills the record with the key
// fields' stored values (the display key fields, found once from the key fields);
// GetKeyText joins the texts with the field separator. BuildRecordText, the caption of a
// form, is text 3022 ("untitled" without it) for a new row and the key text otherwise;
// GetMailFields gives it as the subject. GetListTexts, GetListFieldIds and GetListLinkIds
// ask every list field link; without links they ask a temporary set that
// CreateListFieldLinks makes for the current list definition, and give FALSE when it makes
// none (the list definitions of the views make them). CollectListLinkKeys gathers the key
// ids; FindListIndex is the last position of a field id among them (-1 when absent). A list
// field link may show fields of this object: it is given back before they are removed.
//
// Definitions: the entry, list and child-list definition maps hold view definitions owned
// by the object; a definition the object lacks is copied from the application's prototype of
// its definition id (unless the own-definitions flag is set) and kept.
// Required rights: object (definition) id -> rights bits this object needs of it.
// CheckLinkedObjectRights takes away the rights this object needs of another that the other's
// registered prototype (after its own check) does not hold; every stored link needs the select
// right of its object unless the map says otherwise; no prototype takes the bits away.
//
// Query conditions (queryconditions.cpp): each condition is one field's condition text (its
// alias, an operator, the value as the field's literal); typed search texts, parent records,
// the criteria of definitions and filter links (conditionsources.h: what the views' links
// and definitions give) and the stored condition each become condition texts. A field lent
// a value for a condition gets its own stored value back afterwards. User SQL placeholders
// "@THISTABLE", "@n" (link n's alias) and "#n" (field n's value, "'" doubled, a numeric or
// row-version (hexadecimal) value checked) are matched by the whole number, so "@1" never
// rewrites the start of "@12".
//
// For field information: SetTableAlias/GetTableAlias, GetTableName, UsesQuoteIdentifiers,
// GetQuoteString, GetLiteralAffixes and CallSQLObjectHook come from CPersistentObject.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/core/records.h"
#include "framework/data/persistent.h"

class CConditionDefinition;
class CConditionFieldLink;
class CListDefinition;
class CLookupDefinition;
class CFieldInformation;
class CListFieldLink;

// Application text of a new row's caption.
enum : UINT { IDS_UNTITLED_RECORD = 3022 };

class CSuperPersistentObject : public CPersistentObject {
    DECLARE_DYNAMIC(CSuperPersistentObject)

public:
    CSuperPersistentObject();
    ~CSuperPersistentObject() override;

    // ---- bodies of the persistent object's operations ----------------------------------
    BOOL CheckLinkedObjectRights() override;
    BOOL BuildListQuery(CString& sql, CMapWordToString* parent) override;
    BOOL BuildSelectStatement(CString& sql, CMapWordToString* key) override;
    CString GetSelectShape() const override { return m_selectShape; }
    BOOL BuildUpdateStatement(CString& sql, CMapWordToString* key) override;
    BOOL BuildInsertStatement(CString& sql) override;
    BOOL BuildDeleteStatement(CString& sql, CMapWordToString* key) override;
    BOOL BuildKeyCountStatement(CString& sql, CMapWordToString* key) override;
    BOOL BuildCountStatement(CString& sql, const orv::TextOrId& condition) override;
    BOOL OnRecordDeleted() override;
    BOOL OnRecordSaved() override;
    BOOL OnRecordLoaded() override;
    BOOL IsUnchanged() override;
    BOOL GetKeyValues(CMapWordToString& record) override { return GetKeyStoredValues(record); }
    BOOL GetKeyTexts(CStringArray& texts, CMapWordToString& record) override;
    BOOL GetKeyText(CString& text) override;
    CString GetRawTableName() const override;
    BOOL GetVersionValues(CMapStringToString& versions) override;
    BOOL GetMailFields(UINT id, CString& subject, CString& text, CString& attachmentPath,
                       CString& attachmentName) override;
    BOOL ReadValuesFromQuery() override;
    virtual CSuperPersistentObject* CloneRecord();
    BOOL BindStatementParameters() override;
    BOOL HasStatementParameters() override { return m_longParameters.GetSize() > 0; }
    BOOL BuildBoundInsertStatement(CString& sql, BOOL& bound) override;
    BOOL BuildBoundUpdateStatement(CString& sql, CMapWordToString* key, BOOL& bound) override;
    BOOL BuildBoundSelectStatement(CString& sql, CMapWordToString* key, BOOL& bound) override;
    BOOL BindStatementValues() override;

    // ---- identity and fields ----------------------------------------------------------
    virtual void SetDefinitionId(WORD id) { m_definitionId = id; }
    virtual WORD GetDefinitionId() const { return m_definitionId; }
    virtual void SetRawTableName(const CString& table) { m_tableName = table; }
    virtual BOOL LoadDefaultTableName(CString& text) const;
    virtual BOOL AddField(WORD fieldId, UINT type, UINT size, BOOL required, BOOL key, WORD linkId,
                          WORD linkedFieldId, BOOL generateKey, BOOL notStored);
    virtual BOOL RemoveField(WORD fieldId);
    virtual BOOL RemoveFieldObject(CFieldInformation* field);

    // ---- links and linked objects -----------------------------------------------------
    virtual WORD AddLink(WORD definitionId, WORD linkId);
    virtual BOOL GetLinkFields(WORD linkId, CPtrArray& fields);
    virtual BOOL GetLinkFieldIds(WORD linkId, CWordArray& ids);
    virtual BOOL IsLinkNotStored(WORD linkId);
    virtual BOOL GetLinkIds(CWordArray& ids, WORD definitionId);
    virtual WORD GetLinkDefinitionId(WORD linkId) const;
    virtual BOOL GetFieldColumnName(WORD fieldId, CString& name);
    virtual BOOL GetFieldIds(CWordArray& ids);
    virtual BOOL GetForeignFields(CPtrArray& fields);
    virtual BOOL GetColumnNames(CStringArray& names);
    virtual BOOL KeyMatchesRecord(const CMapWordToString& record);
    virtual BOOL GetKeyFields(CPtrArray& fields);
    virtual BOOL GetKeyFieldIds(CWordArray& ids);
    virtual BOOL GetKeyColumnNames(CStringArray& names);
    virtual BOOL GetKeyStoredValues(CMapWordToString& record);
    virtual BOOL GetKeyCurrentValues(CMapWordToString& record);
    virtual BOOL GetLinkStoredValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId);
    virtual BOOL GetLinkCurrentValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId);
    virtual BOOL LinksToDefinition(WORD definitionId, BOOL deep);
    virtual BOOL SetValuesFromRecord(const CMapWordToString& record, BOOL stored);
    virtual BOOL GetValuesToRecord(CMapWordToString& record, BOOL stored);
    virtual BOOL MapRecordToLink(CMapWordToString& record, WORD linkId);
    virtual BOOL MapRecordForDefinition(CMapWordToString& record, CSuperPersistentObject* owner);
    virtual BOOL MapRecordThroughLink(CMapWordToString& record, WORD linkId);
    virtual BOOL GetFieldCurrentText(WORD fieldId, CString& text);
    virtual BOOL GetFieldStoredText(WORD fieldId, CString& text);
    virtual BOOL GetFieldSize(WORD fieldId, UINT& size);
    virtual BOOL GetFieldTypeOf(WORD fieldId, UINT& type);
    virtual BOOL BuildRecordText(CString& text, UINT id, UINT option);
    virtual BOOL JoinTexts(CString& text, const CStringArray& texts, TCHAR separator);
    virtual BOOL GetListText(CString& text);
    // GetListText and the stored values (GetValuesToRecord); FALSE without list texts.
    BOOL GetRowText(CString& text, CMapWordToString& record) override;
    virtual BOOL GetListTexts(CStringArray& texts);
    virtual BOOL GetListFieldIds(CWordArray& ids);
    virtual BOOL GetListLinkIds(CWordArray& ids);
    virtual BOOL CollectListLinkKeys(CWordArray& ids);
    virtual INT_PTR FindListIndex(WORD fieldId);
    virtual BOOL SetFieldCurrentText(WORD fieldId, LPCTSTR text);
    virtual BOOL SetFieldStoredText(WORD fieldId, LPCTSTR text);
    // Applies a record to the fields of a link. Each record entry goes to the first link field
    // whose id is the entry's, or whose display field (the field it refers to in the linked
    // object, followed down the chain of links) has that id; in modes 2 and 3 a non-zero
    // `objectId` must also be the definition id of the field found. Mode 0 sets the stored
    // values, 1 the current values (an empty record first clears them all); mode 2 compares
    // with the stored values, 3 with the current ones (an empty or different value, or an
    // entry that names no field of the link, fails; a match stores the link field's key flag
    // in `keyFlag` when given): TRUE when the link has fields and every entry matched. Any
    // other mode, or link id 0, gives FALSE.
    BOOL ApplyLinkRecord(WORD linkId, const CMapWordToString& record, int mode, WORD objectId = 0,
                         int* keyFlag = nullptr);
    virtual BOOL SetLinkStoredValues(WORD linkId, const CMapWordToString& record, BOOL direct);
    virtual BOOL SetLinkCurrentValues(WORD linkId, const CMapWordToString& record, BOOL direct);
    virtual BOOL GetAllFields(CPtrArray& fields);
    // Calls `visit` for every field in field map order, with no list built. `visit` may change
    // the fields' values, never add or remove a field.
    void ForEachField(const std::function<void(CFieldInformation*)>& visit) const {
        for (const auto& [id, field] : m_fields) visit(field);
    }
    virtual CFieldInformation* FindFieldByColumnName(LPCTSTR name);
    virtual CFieldInformation* GetField(WORD fieldId) const;
    virtual CSuperPersistentObject* GetLinkedObject(WORD linkId);

    // ---- statement parts ----------------------------------------------------------------
    virtual BOOL BuildKeyCondition(CString& condition, CMapWordToString* key, const orv::TextOrId& alias);
    virtual INT_PTR GetChangedLongFields(CPtrArray& fields);
    virtual INT_PTR GetChangedFields(CPtrArray& fields);
    virtual BOOL IsShortField(CFieldInformation* field);
    virtual BOOL IsSelectableField(CFieldInformation* field);

    // ---- query conditions and user SQL placeholders (queryconditions.cpp) ----------------
    // Typed search text -> " AND "-joined conditions, one per (part, search link) pair: LIKE
    // for character fields, "=" for the others with the part cut to a number; any link
    // without a field (or a field that cannot be copied) gives the empty text.
    virtual BOOL BuildSearchCondition(CString& condition, const orv::TextOrId& search,
                                      const std::vector<CConditionFieldLink*>* links, TCHAR separator);
    // SubstituteSqlPlaceholders, then ResolveFieldMarkers.
    virtual BOOL PrepareUserSql(CString& sql);
    // "@THISTABLE" (exact case) -> this object's alias; "@n" (the whole number n) -> the
    // alias of the linked object of link n, when there is one.
    virtual BOOL SubstituteSqlPlaceholders(CString& sql);
    // "#n" (the whole number n) -> the current value of this object's field n, "'" doubled
    // (so a value written inside quotes stays one literal); FALSE, text unchanged, when a
    // field of a numeric type holds something other than a number.
    virtual BOOL ResolveFieldMarkers(CString& sql);
    // One condition ("=" or "<>") per record entry naming a field of this object.
    virtual BOOL BuildValueConditions(CStringArray& conditions, const CMapWordToString& record, BOOL equal);
    virtual void AddListCriteria(const CConditionDefinition* definition, CStringArray& conditions, CPtrArray& fields);
    virtual void AddDefinitionCriteria(const CConditionDefinition* definition, CStringArray& conditions,
                                       CPtrArray& fields);
    virtual void AddLinkConditions(CStringArray& conditions, const std::vector<CConditionFieldLink*>* links,
                                   CPtrArray& fields, std::map<WORD, CFieldInformation*>* linkFields);
    virtual void AddStoredCondition(CStringArray& conditions);
    // The field of that id: this object's own, else (depth first) of a linked object made so
    // far. The display fields of foreign fields join here once the views' definitions exist.
    virtual CFieldInformation* FindFieldInTree(WORD fieldId);
    // TRUE when the field belongs to this object or to one of its linked objects made so far.
    virtual BOOL IsFieldInTree(const CFieldInformation* field);

    // ---- list and lookup queries (listquery.cpp) -----------------------------------------
    // The list of the current list definition: filter links (AddLinkConditions), sort
    // criteria (CSortCriteria, in their order) and a parent record ("=" conditions), each
    // optional. FALSE without a list definition or when its fields cannot be gathered.
    virtual BOOL BuildListQuery(CString& sql, const std::vector<CConditionFieldLink*>* filters,
                                const CObArray* sortCriteria, CMapWordToString* parent);
    // The rows a lookup offers: the lookup's fields, its criteria and those of the parent
    // record ("=" with `equal`, else "<>"), the referenced list definition's filter text and
    // the typed search text. A lookup whose record names every key field with "=" is a
    // single-row lookup and has no order.
    virtual BOOL BuildSearchListQuery(CString& sql, const CLookupDefinition* lookup, CMapWordToString* parent,
                                      BOOL equal, const orv::TextOrId& search);
    virtual CString AssembleListQuery(const CStringArray& columns, const CStringArray& from,
                                      const CStringArray& conditionsA, const CStringArray& conditionsB,
                                      const CStringArray& order);
    virtual void AddFieldConditions(const CPtrArray& fields, CStringArray& conditions);
    virtual void CollectSelectedFields(const CPtrArray& fields);
    virtual void BuildSelectColumns(CStringArray& columns);
    virtual void BuildFromTables(const CPtrArray& fields, CStringArray& from);
    virtual void BuildJoinConditions(const CPtrArray& fields, CStringArray& conditions, CStringArray& from,
                                     const std::map<WORD, CFieldInformation*>* conditioned);
    virtual void AddSortExpressionsById(CStringArray& order, const CWordArray& ids);
    virtual void AddSortExpressions(CStringArray& order, const CObArray* sortCriteria);
    // The fields a list definition shows, in column order, with the column of each: a column
    // of a field of this object is that field; a foreign column shows the fields of its
    // display columns, else of the referenced list definition, in the linked object (else the
    // link field itself). FALSE when a column names no field of the tree.
    BOOL CollectListFields(const CListDefinition& list, CPtrArray& fields, CObArray& columns);
    // Appends the fields of `fields` owned by `object`, then (depth first) by its linked objects.
    void CollectObjectTreeFields(CSuperPersistentObject* object, const CPtrArray& fields, CPtrArray& out);
    static void MoveLongFieldsLast(CPtrArray& fields);
    // The field links of the last list or lookup query (CFieldLink, owned by the object).
    const CObArray& GetQueryFieldLinks() const { return m_queryFieldLinks; }
    void DeleteQueryFieldLinks();

    // ---- definitions ----------------------------------------------------------------------
    // Entry and list definitions (views/viewdef.h, listdef.h) are registered under their own
    // id; a null definition or a taken id gives FALSE and changes nothing. Registering an
    // entry definition gives each of its fields with flag 0x1 whose field this object has
    // the required state of that field (0x100 set or cleared) and clears 0x1.
    virtual BOOL AddEntryDefinition(CObject* definition);
    virtual BOOL AddListDefinition(CObject* definition);
    virtual BOOL AddChildListDefinition(WORD id, CObject* definition) {
        return AddDefinition(m_childListDefinitions, id, definition);
    }
    virtual BOOL SetCurrentListDefinition(WORD id);
    virtual WORD GetCurrentListDefinitionId() const { return m_currentListDefinition; }
    // The definition of that id: the own one, else (unless the own-definitions flag is set) a
    // copy of the prototype's, registered here; null when neither has one.
    virtual CObject* GetEntryDefinition(WORD id);
    virtual CObject* GetListDefinition(WORD id);
    virtual CObject* GetChildListDefinition(WORD id);
    // The list definition of the current id, else the first own one, else (unless the
    // own-definitions flag is set) a registered copy of the prototype's current one.
    virtual CObject* GetCurrentListDefinition();
    // The list definition of the id, else the entry definition, else (entryAndListOnly FALSE)
    // the child-list definition.
    virtual CObject* GetDefinition(WORD id, BOOL entryAndListOnly);
    // The id of the first own definition, else the prototype's answer (unless the
    // own-definitions flag is set), else 0.
    virtual WORD GetFirstEntryDefinition();
    virtual WORD GetFirstChildListDefinition();
    // Report definitions (views/reportdef.h): registered under their id like the others and
    // borrowed from the prototype the same way. GetDefaultReportId: the first own report's id,
    // else the prototype's answer (unless the own-definitions flag is set), else 0.
    virtual BOOL AddReportDefinition(CObject* definition);
    virtual CObject* GetReportDefinition(WORD id);
    virtual WORD GetDefaultReportId();
    // A list definition of this object's definition id with a column (flags 7) for every
    // field that is not long data, registered; FALSE (nothing kept) when it cannot be made
    // or registered.
    virtual BOOL CreateDefaultListDefinition();
    // The links of the current list definition's columns over this object's fields (the
    // columns' CreateFieldLink), into `links` (whose objects are deleted first; the caller
    // owns the new ones); only searchable or only sortable columns when asked. A foreign
    // column gives the links of the fields it shows in the linked object (its display
    // columns, or the referenced list definition's columns filtered by the same flags; else
    // the link field itself). FALSE without a current list definition.
    BOOL CollectListColumnLinks(CObArray& links, BOOL searchableOnly, BOOL sortableOnly);
    // Appends the links of one column (see CollectListColumnLinks); FALSE when it names no
    // field of the tree.
    BOOL CollectColumnLinks(CObject* column, CObArray& links, BOOL searchableOnly, BOOL sortableOnly);
    // A search (sort) criterion for each searchable (sortable) column of the current list
    // definition over this object's fields, appended; the caller owns them. FALSE without a
    // current list definition.
    virtual BOOL CollectSearchCriteria(CObArray& criteria);
    virtual BOOL CollectSortCriteria(CObArray& criteria);
    // Collects the sort criteria into `criteria`, then keeps (walking from the last) only
    // those for which `saved` holds one of the same field id and caption (exact); each kept
    // one takes the saved one's direction, the others are deleted. TRUE.
    virtual BOOL RestoreSortCriteria(const CObArray& saved, CObArray& criteria);
    // The same with the search criteria: kept are those for which `saved` (searched from its
    // last) holds one of the same field id; each takes the saved one's operator and value.
    virtual BOOL RestoreSearchCriteria(const CObArray& saved, CObArray& criteria);

    // ---- reset and required rights --------------------------------------------------------
    virtual BOOL DeleteAllFields();
    virtual BOOL DeleteEntryDefinitions();
    virtual BOOL DeleteListDefinitions();
    virtual BOOL DeleteChildListDefinitions();
    virtual BOOL DeleteReportDefinitions();
    virtual BOOL DeleteLinkedObjects();
    virtual BOOL ResetAll();
    // Takes the links over (owned); those held before are deleted.
    virtual void SetListFieldLinks(std::vector<CListFieldLink*> links);
    virtual BOOL DeleteListFieldLinks();
    const std::vector<CListFieldLink*>& GetListFieldLinks() const { return m_listFieldLinks; }
    virtual void AddRequiredRights(WORD objectId, WORD bits);
    virtual void SetRequiredRights(const CMapWordToWord& rights);
    virtual BOOL RemoveRequiredRights(WORD objectId);
    virtual void GetRequiredRightsMap(CMapWordToWord& rights) const;
    virtual WORD GetRequiredRights(WORD objectId) const;
    virtual BOOL IsOwnDefinitionsOnly() const { return m_ownDefinitionsOnly; }
    // ResetAll, then the source's rights and settings, definition id, separator, table
    // name, fields (values included), links, own-definitions flag, current list definition id
    // and required rights; linked objects are made anew as needed. Returns this.
    virtual CSuperPersistentObject* CopyFrom(const CSuperPersistentObject& source);

    // The fields of the last SELECT, in column order.
    const CPtrArray& GetSelectedFields() const { return m_selectedFields; }
    // The field separator of display texts (a tab).
    const CString& GetFieldSeparator() const { return m_separator; }

protected:
    using DefinitionMap = std::map<WORD, CObject*>;
    static BOOL AddDefinition(DefinitionMap& map, WORD id, CObject* definition);
    // The prototype to borrow definitions from: null with the own-definitions flag, without a
    // prototype or when this object is its own prototype.
    CSuperPersistentObject* DefinitionPrototype() const;
    // The own definition of `id` in `map`, else a registered copy of what `borrow` gives of
    // the prototype.
    CObject* FindOrBorrow(DefinitionMap& map, WORD id,
                          const std::function<CObject*(CSuperPersistentObject&)>& borrow);
    static CObject* FindDefinition(const DefinitionMap& map, WORD id);
    static void DeleteDefinitions(DefinitionMap& map);
    // The fields `pick` accepts, in field map order (the array is emptied first).
    void SelectFields(CPtrArray& fields, const std::function<bool(CFieldInformation*)>& pick) const;
    BOOL NamesAnyField(const CMapWordToString& record) const;
    // Visits the fields of a key condition: those a key record names (each takes the record's
    // value first), or without one the primary-key fields. FALSE as soon as `visit` does.
    BOOL VisitKeyFields(CMapWordToString* key, const std::function<bool(CFieldInformation*)>& visit);
    static void IdsOf(const CPtrArray& fields, CWordArray& ids);
    // Runs `use` on the field of that id; FALSE when there is none.
    template <class Use>
    BOOL WithField(WORD fieldId, Use&& use) const {
        CFieldInformation* field = GetField(fieldId);
        if (!field) return FALSE;
        use(field);
        return TRUE;
    }
    // Reads long column `column` of the current row into the field: into its long-value
    // buffer (the value emptied) or as text; FALSE when the statement reports an error.
    BOOL ReadLongColumn(CFieldInformation* field, int column, BOOL intoBlob);
    // The INSERT text; askKeys FALSE when the new keys are set already.
    BOOL BuildInsertText(CString& sql, BOOL askKeys);
    // Adds the field's value (stored or new) to the bound values; FALSE when it has no bound form.
    BOOL AddBoundValue(CFieldInformation* field, BOOL useValue);
    // The key condition with "?" for each value (added to the bound values); FALSE when a
    // value has no bound form or the condition is empty.
    BOOL BuildBoundKeyCondition(CString& condition, CMapWordToString* key);
    // The SELECT by key's column list (filling the selected fields), and the statement from it.
    void SelectColumns(CString& columns);
    // `sql` is written over: neither part may be it.
    BOOL FinishSelect(CString& sql, const CString& columns, const CString& condition);
    static BOOL GetBoundColumnName(CFieldInformation* field, CString& name);
    // Writes the start of a bound statement into `sql` in place, "<verb><table><afterTable>",
    // and gives the text to go on with.
    std::wstring& StartBoundStatement(CString& sql, LPCWSTR verb, LPCWSTR afterTable);
    // A condition of `field` with the given stored value, its own stored value kept.
    static CString ConditionWithValue(CFieldInformation* field, const CString& value, LPCTSTR alias, LPCTSTR op);
    void AddCriteriaOf(const CConditionDefinition* definition, CStringArray& conditions, CPtrArray& fields);
    bool OwnsLinkField(CObject* link) const;
    CFieldInformation* FindFieldInTreeGuarded(WORD fieldId, std::vector<const CSuperPersistentObject*>& visited);
    BOOL IsFieldInTreeGuarded(const CFieldInformation* field, std::vector<const CSuperPersistentObject*>& visited);
    BOOL LinksToDefinitionGuarded(WORD definitionId, BOOL deep, std::vector<WORD>& visited);
    // Copies the fields of `linkId` from/into `record` (see SetLink.../GetLink...Values).
    // The temporary list field links of the current list definition, owned by the caller;
    // FALSE when there are none (the views' list definitions make them).
    virtual BOOL CreateListFieldLinks(std::vector<CListFieldLink*>& links);
    // Runs `ask` on every list field link: the object's own, else a temporary set.
    BOOL AskListLinks(const std::function<void(const CListFieldLink&)>& ask);
    BOOL GetLinkValues(WORD linkId, CMapWordToString& record, BOOL byLinkedId, BOOL stored);
    BOOL SetLinkValues(WORD linkId, const CMapWordToString& record, BOOL direct, BOOL stored);

    WORD m_definitionId = 0;
    mutable CString m_tableName;
    std::map<WORD, WORD> m_links;
    std::map<WORD, CFieldInformation*> m_fields;  // every change of its membership calls FieldSetChanged
    // Moves on whenever a field is added to or removed from m_fields: lookups kept beside the
    // map are rebuilt when it differs from theirs.
    void FieldSetChanged() { ++m_fieldSetSerial; }
    unsigned long long FieldSetSerial() const { return m_fieldSetSerial; }
    std::map<WORD, CSuperPersistentObject*> m_linkedObjects;
    CPtrArray m_selectedFields;
    CString m_selectShape;  // "SELECT <columns> FROM <table>" of the last BuildSelectStatement
    DefinitionMap m_entryDefinitions;
    DefinitionMap m_listDefinitions;
    DefinitionMap m_childListDefinitions;
    DefinitionMap m_reportDefinitions;
    WORD m_currentListDefinition = 0;
    CMapWordToWord m_requiredRights;
    CString m_separator{L"\t"};
    CPtrArray m_longParameters;
    // The values of the last save built with bound values, in the order of its "?" markers
    // (the buffers the parameters point at until the statement has run): the kind
    // (CFieldInformation::GetBoundValue), the ODBC C and SQL types and column size it is bound
    // with, and its bytes: a number or date structure in `fixed`, a text or decimal number as
    // UTF-16 in `text`, or a long value the field's long-value buffer holds (`held`).
    struct BoundValue {
        int kind = DBFT_INT;
        BOOL isNull = FALSE;
        short cType = 0;
        short sqlType = 0;
        unsigned long long columnSize = 0;
        alignas(8) unsigned char fixed[16] = {};
        long long fixedBytes = 0;
        std::u16string text;
        const void* held = nullptr;
        long long heldBytes = 0;
    };
    std::vector<BoundValue> m_boundValues;
    // Buffers the bound statements are built with, kept from one save to the next so that
    // building a statement of the same shape again allocates nothing: a value's text, a
    // table's or column's name, the key condition, the selected columns.
    CString m_boundText;
    CString m_boundName;
    CString m_boundCondition;
    CString m_boundColumns;
    CPtrArray m_displayKeyFields;
    std::vector<CListFieldLink*> m_listFieldLinks;
    BOOL m_ownDefinitionsOnly = FALSE;
    CObArray m_queryFieldLinks;

private:
    unsigned long long m_fieldSetSerial = 0;
    CSuperPersistentObject(const CSuperPersistentObject&) = delete;
    CSuperPersistentObject& operator=(const CSuperPersistentObject&) = delete;
};

// Supplies long values of the parameter array `context` (a CPtrArray of fields) while a
// statement runs: parameter `number` (from 1), `maxBytes` at `offset`; 0 at the end.
long long SupplyLongData(int number, void* buffer, long long maxBytes, long long offset, void* context);
