-- What the server's operator does as the database owner (psql on the server); the program's
-- login pvn may not call any of it.

-- Creates an account, or sets the password and level of an existing one: the password is kept
-- only as its bcrypt hash, and the account's open sessions end when it changes. The id is
-- trimmed and must be 3 to 8 characters, the password 5 to 20, the level 0 to 9 (an
-- administrator is also an id in zv_admin). Answers 1 for a new account, 0 for a changed one.
CREATE FUNCTION public.zv_create_account(p_id text, p_password text, p_level integer DEFAULT 3) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id text := btrim(coalesce(p_id, ''));
  hash text;
BEGIN
  IF length(id) NOT BETWEEN 3 AND 8 THEN
    RAISE EXCEPTION '用户号必须是3-8位字符。' USING ERRCODE = '22023';
  END IF;
  IF length(coalesce(p_password, '')) NOT BETWEEN 5 AND 20 THEN
    RAISE EXCEPTION '密码必须是5-20位字符。' USING ERRCODE = '22023';
  END IF;
  IF p_level IS NULL OR p_level NOT BETWEEN 0 AND 9 THEN
    RAISE EXCEPTION '信誉度只能是0到9。' USING ERRCODE = '22023';
  END IF;
  hash := public.zv_hash_password(p_password);
  UPDATE public.用户表 SET 密码 = hash, 信誉度 = p_level, 修改日期 = clock_timestamp()::timestamp(0)
  WHERE 用户号 = id::citext;
  IF FOUND THEN
    DELETE FROM public.zv_session WHERE 用户号 = id::citext;
    RETURN 0;
  END IF;
  INSERT INTO public.用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数, 资金数, 排序, 上传数, 下载数, 加入日期, 登录日期, 修改日期)
  VALUES (id, hash, p_level, 0, 0, 0, 0, 0, 0, clock_timestamp()::timestamp(0), '2010-01-01', clock_timestamp()::timestamp(0));
  RETURN 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_create_account(text, text, integer) FROM PUBLIC;
