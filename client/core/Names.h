#pragma once

// Every name the client's tables look each other up by: the main window's commands, the menu
// entries the rights address, the windows the commands open. The record kinds and the summaries
// use these in their descriptors (RecordKinds.h); a name written out anywhere else is a name
// that can drift. Commands keep their classic action names.
namespace crm::client::names {

#define CRM_NAME(name) inline constexpr char name[] = #name

// System
CRM_NAME(A_ReLogin);
CRM_NAME(A_Quit);
CRM_NAME(M_UserList);
CRM_NAME(A_PassWord);
CRM_NAME(M_Category);
CRM_NAME(M_Other);
CRM_NAME(M_Company);
CRM_NAME(M_Backup);
CRM_NAME(M_Restore);
CRM_NAME(Help);
CRM_NAME(A_Nav);
CRM_NAME(A_Exit);

// Customer data
CRM_NAME(A_Good);
CRM_NAME(ExportEmail);
CRM_NAME(A_Awoke);
CRM_NAME(M_Repeat);
CRM_NAME(M_Trash);
CRM_NAME(CustomMain);
CRM_NAME(A_Stow);
CRM_NAME(A_Import);
CRM_NAME(Cust_CustContact);
CRM_NAME(A_Contact);
CRM_NAME(A_History);
CRM_NAME(SearchCust);

// Exhibition codes and management
CRM_NAME(A_ExhibitionType);
CRM_NAME(A_ExhibitType);
CRM_NAME(A_MeiBan);
CRM_NAME(A_HotelName);
CRM_NAME(A_PayType);
CRM_NAME(A_BankName);
CRM_NAME(A_MoneyType);
CRM_NAME(A_Exhibit);
CRM_NAME(A_Picture);

// Printing and exports
CRM_NAME(PreviewCustBasic);
CRM_NAME(PreviewCustBar);
CRM_NAME(PreviewCustEnv);
CRM_NAME(PreviewCust);
CRM_NAME(ExportCustCSV);
CRM_NAME(ExportContactCSV);
CRM_NAME(ExportCSVSchedule);
CRM_NAME(A_HuiKan);

// The commands of other windows' pop-up menus
CRM_NAME(ShowGridCust);
CRM_NAME(ShowGridContact);
CRM_NAME(SaveToGridCust);
CRM_NAME(SaveToGridContact);
CRM_NAME(Remove);
CRM_NAME(BatchEdit);
CRM_NAME(A_GXiang);
CRM_NAME(A_Fax);
CRM_NAME(A_SHe);
CRM_NAME(A_SH1);
CRM_NAME(EditCltName); // a right the customer editor reads, never triggered

// Record commands: add, edit and delete of every record kind
CRM_NAME(AddCust);
CRM_NAME(EditCust);
CRM_NAME(DelCust);
CRM_NAME(AddContact);
CRM_NAME(EditContact);
CRM_NAME(DelContact);
CRM_NAME(AddSchedule);
CRM_NAME(EditSchedule);
CRM_NAME(DelSchedule);
CRM_NAME(AddDaily);
CRM_NAME(EditDaily);
CRM_NAME(DelDaily);
CRM_NAME(AddExhibit);
CRM_NAME(EditExhibit);
CRM_NAME(DelExhibit);
CRM_NAME(AddHuiKan);
CRM_NAME(EditHuiKan);
CRM_NAME(DelHuiKan);
CRM_NAME(AddPerson);
CRM_NAME(EditPerson);
CRM_NAME(DelPerson);
CRM_NAME(AddCommunion);
CRM_NAME(EditCommunion);
CRM_NAME(DelCommunion);
CRM_NAME(AddExhibitTool);
CRM_NAME(EditExhibitTool);
CRM_NAME(DelExhibitTool);
CRM_NAME(AddBuild);
CRM_NAME(EditBuild);
CRM_NAME(DelBuild);
CRM_NAME(AddHotel);
CRM_NAME(EditHotel);
CRM_NAME(DelHotel);
CRM_NAME(AddOther);
CRM_NAME(EditOther);
CRM_NAME(DelOther);
CRM_NAME(AddFinance);
CRM_NAME(EditFinance);
CRM_NAME(DelFinance);

// Summary commands
CRM_NAME(A_ExhibitCollect);
CRM_NAME(A_BoardCollect);
CRM_NAME(A_HuiKanCollect);
CRM_NAME(A_CommunionCollect);
CRM_NAME(A_PersonCollect);
CRM_NAME(A_PersonDtlCollect);
CRM_NAME(A_ExhibitToolCollect);
CRM_NAME(A_BuildCollect);
CRM_NAME(A_HotelCollect);
CRM_NAME(A_OtherCollect);
CRM_NAME(A_FinanceCollect);
CRM_NAME(A_ExhibitCollect1);

// Menu entries and submenus without a command of their own, as the rights address them
inline constexpr char MenuUserRights[] = "menu:操作权限管理";
inline constexpr char MenuCompanyInfo[] = "menu:用户信息设置";
inline constexpr char MenuBackup[] = "menu:数据库备份";
inline constexpr char MenuImport[] = "menu:导入数据";
inline constexpr char MenuReportSetup[] = "menu:报表打印设置";
inline constexpr char MenuBasicData[] = "menu:基本资料";
inline constexpr char MenuExhibitCodes[] = "menu:展会相关代码";

// Windows the commands open (editors and summary windows are named in their descriptors)
CRM_NAME(TFrm_UserList);
CRM_NAME(TFrm_ChangePass);
CRM_NAME(TFrm_Softinfo);
CRM_NAME(TFrm_Splash);
CRM_NAME(TFrm_Tree);
CRM_NAME(TFrm_Other);
CRM_NAME(TFrm_PickCode);
CRM_NAME(TFrm_Awoke);
CRM_NAME(Tfrm_AwokeDtl);
CRM_NAME(TFrm_Repeat);
CRM_NAME(TFrm_Trash);
CRM_NAME(TFrm_Stow);
CRM_NAME(TFrm_CustomMain);
CRM_NAME(TFrm_Exhibition);
CRM_NAME(TfrmSearchExhibit);
CRM_NAME(TFrm_SelectCust);
CRM_NAME(TFrm_Image);
CRM_NAME(TFrm_FieldShow);
CRM_NAME(TFrm_Remove);
CRM_NAME(TFrm_Fax);
CRM_NAME(TFrm_Del);
CRM_NAME(TFrm_S_Cust);
CRM_NAME(TFrm_Custom); // the customer information centre
CRM_NAME(TFrm_Schedule);
CRM_NAME(TFrm_Daily);

// Routines: commands that are more than one window, registered under their own names
CRM_NAME(N_DesignEnvelope);
CRM_NAME(N_DesignLabel);
CRM_NAME(N_DesignCustBasic);

#undef CRM_NAME

} // namespace crm::client::names
